// The card plug-in's PC-card and PCI interfaces on the Windows platform, where their drivers
// are absent (as under Wine, which cannot simulate them): the opening fails as it should.
#include <gtest/gtest.h>

#include <memory>

#include "cardout/card_module.h"
#include "contract/cls_output_driver.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"

namespace dmx::test {
namespace {

// The system's platform with the message boxes recorded instead of shown.
class RecordingUiPlatform final : public platform::Platform {
 public:
  platform::SettingsStore& Settings() override { return inner_->Settings(); }
  platform::UiService& Ui() override { return ui; }
  base::NumberFormat UserNumberFormat() override { return inner_->UserNumberFormat(); }
  std::unique_ptr<platform::UdpSocket> CreateUdpSocket(
      const platform::UdpSocketSettings& settings,
      platform::UdpSocket::ReceiveHandler onReceive) override {
    return inner_->CreateUdpSocket(settings, std::move(onReceive));
  }
  std::unique_ptr<platform::PeriodicTimer> CreateTimer(std::uint32_t periodMilliseconds,
                                                       std::function<void()> onTick) override {
    return inner_->CreateTimer(periodMilliseconds, std::move(onTick));
  }
  platform::LibraryLoader& Libraries() override { return inner_->Libraries(); }
  platform::DeviceDrivers& Drivers() override { return inner_->Drivers(); }
  platform::Clock& Time() override { return inner_->Time(); }
  platform::ModuleFiles& Files() override { return inner_->Files(); }
  void Trace(const std::string& text) override { inner_->Trace(text); }

  test::FakeUi ui;

 private:
  std::unique_ptr<platform::Platform> inner_ = platform::CreatePlatform();
};

TEST(CardAbsentDriversTest, PcCardAndPciFailWithTheirMessageWhenTheDriverIsMissing) {
  const struct {
    std::uint8_t type;
    const char* message;
  } cases[] = {
      {4, "OpenPort: Could not initialize PCMCIA interface"},
      {5, "OpenPort: Could not initialize PCI interface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RecordingUiPlatform platform;
    cardout::CardModule module(platform);
    contract::clsOutputDriver driver(module, [] { return contract::ObjectReference(); });
    module.CardType = c.type;
    module.PortState.CardAddress = 77;
    driver.Enable();
    ASSERT_EQ(platform.ui.boxes.size(), 1u);
    EXPECT_EQ(platform.ui.boxes[0].text, c.message);
    EXPECT_EQ(platform.ui.boxes[0].title, "Veltrano-Universaltreiber");
    EXPECT_EQ(module.PortState.ActiveType, 0);
    EXPECT_EQ(module.PortState.CardAddress, 77) << "left as it was";
    EXPECT_TRUE(driver.Disable());
  }
}

}  // namespace
}  // namespace dmx::test
