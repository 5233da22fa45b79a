// A plug-in's configuration dialog: created by the first Configure and shown again by every later
// one, holding the driver object that opened it last. The window and what showing and closing
// it do are the plug-in's own dialog logic.
#pragma once

#include <memory>
#include <utility>

#include "contract/output_driver.h"
#include "platform/ui_service.h"

namespace dmx::contract {

class frmConfig final {
 public:
  frmConfig(platform::UiService& ui, const platform::FormDescription& description,
            std::unique_ptr<platform::DialogLogic> logic)
      : ui_(ui), description_(description), logic_(std::move(logic)) {}

  // Keeps a counted reference to the driver object that opens the dialog, in place of the last.
  void SetClass(ObjectReference driver) { driver_ = std::move(driver); }

  // Modal, without an owner window; returns once the dialog has closed.
  void Show() { ui_.ShowDialog(description_, *logic_); }

 private:
  platform::UiService& ui_;
  const platform::FormDescription& description_;
  std::unique_ptr<platform::DialogLogic> logic_;
  ObjectReference driver_;
};

}  // namespace dmx::contract
