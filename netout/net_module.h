// The module state of the network plug-in: the sending flag, the universe buffer and the
// plug-in's forms. One per loaded plug-in, shared by all its driver objects.
#pragma once

#include "contract/plugin_module.h"
#include "netout/frame_datagram.h"
#include "platform/platform.h"

namespace dmx::net {

class frmMain;

inline constexpr const char* kSocketErrorText = "Fehler beim Öffnen der Winsock!";
inline constexpr const char* kDisplayName = "Scenara Interface";

// Its frmMain owns the socket wskDMX.
class NetModule final : public PluginModule<NetModule, frmMain> {
 public:
  explicit NetModule(Platform& platform);
  ~NetModule();

  // Sets SendEnabled and opens the socket if it is closed. A failure shows the socket error box
  // and clears SendEnabled; a failed state read still tries the open; nothing is raised.
  void EnableSending();

  // Stores the level and, while sending is enabled, sends one frame. Raises 9 for a channel
  // outside 0..512 and 6 for a value outside 0..255, storing nothing then.
  bool SetChannel(std::int32_t channel, std::int32_t value);

  bool SendEnabled = false;
  Universe UniverseBuffer{};

 private:
  void ShowSocketError();

  Frame frame_;  // reused by every send
};

}  // namespace dmx::net

namespace dmx {

// The network plug-in's own parts: cls_output_driver.cpp and frm_config.cpp.
DMX_DECLARE_PLUGIN_OPERATIONS(net::NetModule);

}  // namespace dmx
