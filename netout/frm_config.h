// The configuration dialog of the network plug-in: the address of the receiving computer.
// Closing the window applies the text as the socket's remote host and reopens the socket.
#pragma once

#include "contract/output_driver.h"
#include "platform/ui_service.h"

namespace dmx::net {

class NetModule;

class frmConfig final : public DialogLogic {
 public:
  explicit frmConfig(NetModule& module) : module_(module) {}

  // Keeps a counted reference to the driver object that opens the dialog.
  void SetClass(ObjectReference driver) { driver_ = std::move(driver); }

  // Modal, without an owner window; returns once the dialog has closed.
  void Show();

  void Load(FormControls& controls) override;
  bool Unload(FormControls& controls) override;

  static const FormDescription& Description();

 private:
  NetModule& module_;
  ObjectReference driver_;
};

}  // namespace dmx::net
