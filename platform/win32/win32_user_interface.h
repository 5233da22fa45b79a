// The user interface on Windows. Message boxes are the system's (MessageBoxW), modal to the
// host's active window, with the message loop running inside them. Nothing is printed: a
// scripting host sees the windows and reports them itself.
#pragma once

#include "platform/ui_service.h"

namespace dmx::win32 {

class Win32UserInterface final : public platform::UiService {
 public:
  void ShowMessageBox(const std::string& text, const std::string& title,
                      platform::MessageIcon icon) override;
  void ShowDialog(const platform::FormDescription& form, platform::DialogLogic& logic) override;
};

}  // namespace dmx::win32
