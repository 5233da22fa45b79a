#include "platform/win32/win32_user_interface.h"

#include <windows.h>

#include "platform/win32/form_window.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {

void Win32UserInterface::ShowMessageBox(const std::string& text, const std::string& title,
                                        platform::MessageIcon icon) {
  // Owned by the host's active window, which stays disabled while the box is up; without one
  // the box still disables the thread's other windows.
  HWND owner = GetActiveWindow();
  UINT style = MB_OK | MB_SETFOREGROUND |
               (icon == platform::MessageIcon::kCritical ? MB_ICONERROR : MB_ICONINFORMATION);
  if (owner == nullptr) style |= MB_TASKMODAL;
  MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), style);
}

// A real window; the host, which sees the windows on Windows, is the one that reports them.
void Win32UserInterface::ShowDialog(const platform::FormDescription& form,
                                    platform::DialogLogic& logic) {
  ShowFormWindow(form, logic);
}

}  // namespace dmx::win32
