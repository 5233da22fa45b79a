// The configuration dialog of the network plug-in: the address of the receiving computer.
// Closing the window applies the text as the socket's remote host and reopens the socket.
#pragma once

#include "platform/ui_service.h"

namespace dmx::netout {

class NetModule;

class NetDialogLogic final : public DialogLogic {
 public:
  explicit NetDialogLogic(NetModule& module) : module_(module) {}

  // The window: its caption, size and controls.
  static const FormDescription& Description();

  void Load(FormControls& controls) override;
  bool Unload(FormControls& controls) override;

 private:
  NetModule& module_;
};

}  // namespace dmx::netout
