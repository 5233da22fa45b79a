// The user interface on Windows. Message boxes are the system's (MessageBoxW), modal to the
// host's active window, with the message loop running inside them. Nothing is printed: a
// scripting host sees the windows and reports them itself.
#pragma once

#include "platform/ui_service.h"

namespace dmx::win32 {

class Win32UserInterface final : public UiService {
 public:
  void ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
  void ShowDialog(const FormDescription& form, DialogLogic& logic) override;
};

}  // namespace dmx::win32
