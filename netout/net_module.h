// The module state of the network plug-in: the sending flag, the universe buffer and the
// plug-in's forms. One per loaded plug-in, shared by all its driver objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "contract/plugin_module.h"
#include "netout/frame_datagram.h"
#include "platform/platform.h"

namespace dmx::netout {

class frmMain;

inline constexpr const char* kSocketErrorText = "Fehler beim Öffnen der Winsock!";
inline constexpr const char* kDisplayName = "Scenara Interface";

// Its frmMain owns the socket wskDMX.
class NetModule final : public contract::PluginModule {
 public:
  explicit NetModule(platform::Platform& platform);
  ~NetModule() override;

  platform::Platform& Services() override { return platform_; }
  std::string_view DisplayName() const override { return kDisplayName; }
  contract::frmConfig& FrmConfig() override;
  // The hidden form, created on first use and kept until the module goes.
  frmMain& FrmMain();
  bool HasFrmMain() const { return frmMain_ != nullptr; }

  // The operations of the driver objects (net_operations.cpp).
  bool Disable() override;
  bool Enable() override;
  void ReadSettings(contract::PluginSettings& settings, const std::string& application,
                    const std::string& myFilename) override;
  void SaveSettings(contract::PluginSettings& settings, const std::string& application,
                    const std::string& myFilename) override;
  // Closes the socket.
  void Term() override;

  // Sets SendEnabled and opens the socket if it is closed. A failure shows the socket error box
  // and clears SendEnabled; a failed state read still tries the open; nothing is raised.
  void EnableSending();

  // Stores the level and, while sending is enabled, sends one frame. Raises 9 for a channel
  // outside 0..512 and 6 for a value outside 0..255, storing nothing then.
  bool SetChannel(std::int32_t channel, std::int32_t value) override;

  bool SendEnabled = false;
  Universe UniverseBuffer{};

 private:
  void ShowSocketError();

  platform::Platform& platform_;
  std::unique_ptr<frmMain> frmMain_;
  std::unique_ptr<contract::frmConfig> frmConfig_;
  Frame frame_;  // reused by every send
};

}  // namespace dmx::netout
