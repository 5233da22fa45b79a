// The module state of the network plug-in: the sending flag, the universe buffer and the
// plug-in's forms. One per loaded plug-in, shared by all its driver objects.
#pragma once

#include <memory>

#include "netout/frame_datagram.h"
#include "platform/platform.h"

namespace dmx::net {

class frmMain;
class frmConfig;

inline constexpr const char* kSocketErrorText = "Fehler beim Öffnen der Winsock!";
inline constexpr const char* kDisplayName = "Scenara Interface";

class NetModule {
 public:
  explicit NetModule(Platform& platform);
  ~NetModule();
  NetModule(const NetModule&) = delete;
  NetModule& operator=(const NetModule&) = delete;

  Platform& Services() { return platform_; }

  // The hidden form that owns the socket, created on first use.
  frmMain& FrmMain();
  bool HasFrmMain() const { return frmMain_ != nullptr; }

  // The configuration dialog, created by the first Configure and kept.
  frmConfig& FrmConfig();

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

  Platform& platform_;
  std::unique_ptr<frmMain> frmMain_;
  std::unique_ptr<frmConfig> frmConfig_;
  Frame frame_;  // reused by every send
};

}  // namespace dmx::net
