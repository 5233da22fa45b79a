// A plug-in's configuration dialog: created by the first Configure and shown again by every later
// one, holding the driver object that opened it last. Each plug-in defines the dialog's window
// (Description) and what showing and closing it do (Load and Unload) for its Module (see
// DMX_DECLARE_PLUGIN_OPERATIONS).
#pragma once

#include <utility>

#include "contract/output_driver.h"
#include "platform/ui_service.h"

namespace dmx {

template <typename Module>
class frmConfig final : public DialogLogic {
 public:
  explicit frmConfig(Module& module) : module_(module) {}

  // Keeps a counted reference to the driver object that opens the dialog, in place of the last.
  void SetClass(ObjectReference driver) { driver_ = std::move(driver); }

  // Modal, without an owner window; returns once the dialog has closed.
  void Show() { module_.Services().Ui().ShowDialog(Description(), *this); }

  void Load(FormControls& controls) override;
  bool Unload(FormControls& controls) override;

  static const FormDescription& Description();

 private:
  Module& module_;
  ObjectReference driver_;
};

}  // namespace dmx
