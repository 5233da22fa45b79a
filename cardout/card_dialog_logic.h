// The configuration dialog of the card plug-in: the interface type and the parallel port's
// address. Closing the window takes both over, provided the address is a number.
#pragma once

#include "platform/ui_service.h"

namespace dmx::cardout {

class CardModule;

class CardDialogLogic final : public platform::DialogLogic {
 public:
  explicit CardDialogLogic(CardModule& module) : module_(module) {}

  // The window: its caption, size and controls.
  static const platform::FormDescription& Description();

  void Load(platform::FormControls& controls) override;
  bool Unload(platform::FormControls& controls) override;

 private:
  CardModule& module_;
};

}  // namespace dmx::cardout
