// The configuration dialog of the card plug-in: the interface type and the parallel port's
// address. Closing the window takes both over, provided the address is a number.
#pragma once

#include "contract/output_driver.h"
#include "platform/ui_service.h"

namespace dmx::card {

class CardModule;

inline constexpr const char* kInvalidAddressText =
    "Keine gültige Parallelport-Addresse eingeben. Bitte geben Sie einen numerischen Wert ein.";
inline constexpr const char* kInvalidAddressTitle = "Ungültige Addresse";

class frmConfig final : public DialogLogic {
 public:
  explicit frmConfig(CardModule& module) : module_(module) {}

  // Keeps a counted reference to the driver object that opens the dialog.
  void SetClass(ObjectReference driver) { driver_ = std::move(driver); }

  // Modal, without an owner window; returns once the dialog has closed.
  void Show();

  void Load(FormControls& controls) override;
  bool Unload(FormControls& controls) override;

  static const FormDescription& Description();

 private:
  CardModule& module_;
  ObjectReference driver_;
};

}  // namespace dmx::card
