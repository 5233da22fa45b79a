// The configuration dialog of the network plug-in: the address of the receiving computer.
// Closing the window applies the text as the socket's remote host and reopens the socket.
#pragma once

#include "platform/ui_service.h"

namespace dmx::netout {

class NetModule;

class NetDialogLogic final : public platform::DialogLogic {
 public:
  explicit NetDialogLogic(NetModule& module) : module_(module) {}

  // The window: its caption, size and controls.
  static const platform::FormDescription& Description();

  void Load(platform::FormControls& controls) override;
  bool Unload(platform::FormControls& controls) override;

 private:
  NetModule& module_;
};

}  // namespace dmx::netout
