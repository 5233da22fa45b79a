// The module state of the card plug-in: the configured values, the record of the open interface,
// the channel image and the routines that work on them. One per loaded plug-in, shared by all
// its driver objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cardout/card_library.h"
#include "cardout/port_io.h"
#include "cardout/port_state.h"
#include "cardout/usb_library.h"
#include "contract/plugin_module.h"
#include "platform/platform.h"

namespace dmx::cardout {

class frmMain;
struct DriverQuery;

inline constexpr const char* kMessageTitle = "Veltrano-Universaltreiber";

// Its frmMain owns the output timer timSend.
class CardModule final : public contract::PluginModule {
 public:
  explicit CardModule(platform::Platform& platform);
  ~CardModule() override;

  platform::Platform& Services() override { return platform_; }
  std::string_view DisplayName() const override;
  contract::frmConfig& FrmConfig() override;
  // The hidden form, created on first use and kept until the module goes.
  frmMain& FrmMain();
  bool HasFrmMain() const { return frmMain_ != nullptr; }

  // The operations of the driver objects (card_operations.cpp).
  bool Disable() override;
  bool Enable() override;
  // Raises 6 for a value outside 0..255, before the channel number is looked at.
  bool SetChannel(std::int32_t channel, std::int32_t value) override;
  void ReadSettings(contract::PluginSettings& settings, const std::string& application,
                    const std::string& myFilename) override;
  void SaveSettings(contract::PluginSettings& settings, const std::string& application,
                    const std::string& myFilename) override;
  // Nothing ends before Term saves the settings.
  void Term() override {}

  PortIo& Ports() { return ports_; }
  UsbLibrary& Usb() { return usb_; }
  CardLibrary& Cards() { return cards_; }

  // Channels outside 1..512 are ignored.
  void StoreChannel(std::int32_t channel, std::uint8_t value);
  void ClosePort();
  // Every message goes to the trace; level 1 is also shown in a modal box.
  void ReportMessage(std::int32_t level, const std::string& text);

  // Detects and starts the interface of `cardType`; the outcome is PortState.ActiveType.
  void OpenPort(std::uint8_t cardType, std::int32_t parPort, std::int32_t parPortWait);
  // One frame to whatever PortState says is open.
  void SendDMX();

  // Uploads a firmware file from the plug-in's folder and verifies every byte; false when the
  // file is missing or unreadable or a byte did not hold. Raises nothing past the file check.
  bool LoadCardOS(std::int32_t base, const std::string& fileName);

  // Returns once more than `us` microseconds have passed on the counter; longer waits than
  // 10 ms sleep 1 ms before each counter read. Raises 11 while PerfFrequency is 0.
  void WaitMicroseconds(std::int32_t us);
  // One byte over the parallel link with its handshake; the status of the last poll.
  std::uint8_t SendParallelByte(std::int32_t port, std::uint8_t value);

  std::uint8_t CardType = 0;
  std::int32_t ParPort = 0;
  std::int32_t ParPortWait = 0;
  PortStateRecord PortState;
  std::array<std::uint8_t, kChannelSlots> ChannelData{};
  std::array<std::int32_t, kChannelSlots> ChannelData32{};
  std::array<bool, kChannelSlots> ChannelDirty{};

 private:
  // False, with the opening ended and its message shown, when the port library's driver is not
  // running; raises 48 when there is no port library.
  bool PortDriverRunning();
  void OpenIsa1512AB();
  void OpenIsa1512C();
  std::uint8_t StartIsaCard(std::int32_t base, bool byControlWrite);
  void FailIsa(std::int32_t level);
  void OpenUsb();
  void OpenDriverInterface(const DriverQuery& query);
  void OpenParallel(std::int32_t parPort);

  void SendIsaFrame(bool withRegisterAccesses);
  void SendUsbFrame();
  void SendChangedChannels();

  platform::Platform& platform_;
  // Members go in the reverse order of these lines, so the libraries are unloaded before the
  // forms and timSend go. The order does not matter: the module goes only with the loaded
  // plug-in, no destructor here dispatches a message (so no tick can reach an unloaded
  // library), and no form uses a library as it goes.
  std::unique_ptr<frmMain> frmMain_;
  std::unique_ptr<contract::frmConfig> frmConfig_;
  PortIo ports_;
  UsbLibrary usb_;
  CardLibrary cards_;
};

}  // namespace dmx::cardout
