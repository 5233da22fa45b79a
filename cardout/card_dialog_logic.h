// The configuration dialog of the card plug-in: the interface type and the parallel port's
// address. Closing the window takes both over, provided the address is a number.
#pragma once

#include "platform/ui_service.h"

namespace dmx::cardout {

class CardModule;

class CardDialogLogic final : public DialogLogic {
 public:
  explicit CardDialogLogic(CardModule& module) : module_(module) {}

  // The window: its caption, size and controls.
  static const FormDescription& Description();

  void Load(FormControls& controls) override;
  bool Unload(FormControls& controls) override;

 private:
  CardModule& module_;
};

}  // namespace dmx::cardout
