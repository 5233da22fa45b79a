// The card plug-in DLL on the simulated machine under Wine: it loads dlportio.dll and
// USBDMXVB.DLL from its own folder by base name, binds them with the 32-bit build's calling
// convention and decorated name, reads its firmware from that folder and its settings from the
// registry, and drives the interfaces from its hidden window's timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardout/identity.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/wide_text.h"
#include "sim/dmxsim.h"
#include "tests/support/win32/message_pump.h"
#include "tests/support/win32/plugin_object.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

using test::PluginObject;
using test::PumpUntil;

constexpr char kFile[] = "Veltrano.out";
// Has to match the section the plug-in derives from the file name passed to Init, or it would not
// find what Configure stored.
const std::string kSection = std::string("Plugins\\") + kFile;

class CardPluginOnSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DmxSimReset();
    ASSERT_TRUE(plugin_.Valid());
  }
  void TearDown() override {
    plugin_.Call("Disable");
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   (L"Software\\VB and VBA Program Settings\\" + win32::Widen(title_)).c_str());
  }

  // Must be called before Init, which reads these values. The default port 888 is the same number
  // as 0x378 in the parallel test.
  void Configure(int cardType, int parPort = 888, int parPortWait = 50) {
    store_.Save(title_, kSection, "CardType", std::to_string(cardType));
    store_.Save(title_, kSection, "ParPort", std::to_string(parPort));
    store_.Save(title_, kSection, "ParPortWait", std::to_string(parPortWait));
  }

  // The ASSERT macros only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop as well.
  void InitAndEnable() {
    ASSERT_TRUE(plugin_.Call("Init", {title_, std::string(kFile)}).Succeeded());
    const test::CallOutcome enable = plugin_.Call("Enable");
    ASSERT_TRUE(enable.Succeeded()) << enable.text;
    // Enable returns false here even though the interface opens, whereas Disable returns true; the
    // value is not a sign of failure.
    EXPECT_FALSE(enable.True());
  }

  static std::vector<std::uint8_t> CardLevels(std::int32_t base) {
    std::vector<std::uint8_t> levels(512);
    DmxSimReadCardMemory(base, 1024, levels.data(), 512);
    return levels;
  }

  std::string title_ = "Lighting Desk " + std::to_string(GetCurrentProcessId());
  win32::RegistrySettingsStore store_;
  PluginObject plugin_{test::SimFolder() / "Veltrano.out.dll", cardout::kIdentity.classId};
};

TEST_F(CardPluginOnSimTest, A1512BGetsBothFirmwareImagesFromThePluginsFolderAndEveryFrame) {
  ASSERT_EQ(DmxSimAddIsaCard(288, DMXSIM_MODEL_1512B), 0);
  Configure(1);
  ASSERT_NO_FATAL_FAILURE(InitAndEnable());
  DmxSimCardState state{};
  DmxSimGetCardState(288, &state);
  EXPECT_EQ(state.starts, 2);
  EXPECT_EQ(state.image, DMXSIM_IMAGE_16);
  EXPECT_EQ(state.id, 1);

  plugin_.Call("SetChannel", {1, 11});
  plugin_.Call("SetChannel", {512, 22});
  EXPECT_TRUE(PumpUntil([] { return CardLevels(288)[511] == 22; }));
  EXPECT_EQ(CardLevels(288)[0], 11);

  EXPECT_TRUE(plugin_.Call("Disable").True());
  DmxSimClearRecord();
  win32::RunMessageLoopFor(150);
  EXPECT_EQ(DmxSimGetRecordCount(), 0) << "no tick after Disable";
}

TEST_F(CardPluginOnSimTest, UsbInterfaceGetsFramesThroughTheDecoratedEntryPoint) {
  DmxSimSetUsbIdentification(11);
  Configure(3);
  ASSERT_TRUE(plugin_.Call("Init", {title_, std::string(kFile)}).Succeeded());
  // Set between Init and Enable, which is why InitAndEnable is not used: a level set before the
  // opening must still be in the frames, channel 3 at index 2.
  plugin_.Call("SetChannel", {3, 33});
  ASSERT_TRUE(plugin_.Call("Enable").Succeeded());
  DmxSimUsbState usb{};
  EXPECT_TRUE(PumpUntil([&] {
    DmxSimGetUsbState(&usb);
    return usb.frames >= 3;
  }));
  EXPECT_EQ(usb.started, 1);
  EXPECT_EQ(usb.lastFrameLength, 512);
  EXPECT_EQ(usb.lastFrame[2], 33);
  EXPECT_TRUE(plugin_.Call("Disable").True());
  DmxSimGetUsbState(&usb);
  EXPECT_EQ(usb.started, 0);
}

TEST_F(CardPluginOnSimTest, ParallelInterfaceGetsTheOpeningAndEachChange) {
  ASSERT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_READY, 2), 0);
  Configure(6, 0x378, 5);
  ASSERT_NO_FATAL_FAILURE(InitAndEnable());
  plugin_.Call("SetChannel", {1, 77});
  DmxSimParallelState parallel{};
  EXPECT_TRUE(PumpUntil([&] {
    DmxSimGetParallelState(&parallel);
    return parallel.levels[0] == 77;
  }));
  // The opening; then one "d" per changed channel (the module's channels outlive a test).
  std::string letters;
  for (std::int32_t i = 0; i < parallel.commands; ++i) {
    DmxSimParallelCommand command{};
    DmxSimGetParallelCommand(i, &command);
    letters.push_back(static_cast<char>(command.letter));
  }
  // Three letters of opening and then at least one change, since channel 1 was set to 77.
  EXPECT_EQ(letters.substr(0, 4), "ICZd");
  // Searching from index 3 skips the opening: "ICZdd" gives npos, while any other letter after it
  // would be found.
  EXPECT_EQ(letters.find_first_not_of('d', 3), std::string::npos) << letters;
}

// Term writes all three settings back where Init read them.
TEST_F(CardPluginOnSimTest, TermSavesTheSettingsInTheRegistry) {
  // The negative port checks that the sign survives the way from text to number and back.
  Configure(7, -5, 12);
  ASSERT_NO_FATAL_FAILURE(InitAndEnable());
  ASSERT_TRUE(plugin_.Call("Disable").Succeeded());
  // Overwritten after Init has read it, so finding 7 again proves that Term wrote the value and
  // that it is not just what Configure left.
  store_.Save(title_, kSection, "CardType", "1");
  ASSERT_TRUE(plugin_.Call("Term").Succeeded());
  EXPECT_EQ(store_.Read(title_, kSection, "CardType", ""), "7");
  EXPECT_EQ(store_.Read(title_, kSection, "ParPort", ""), "-5");
  EXPECT_EQ(store_.Read(title_, kSection, "ParPortWait", ""), "12");
}

}  // namespace
}  // namespace dmx::test
