#include "platform/win32/win32_user_interface.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/message_loop.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string DialogLine(const FormDescription& form, const std::string& what) {
  return "Dialog \"" + form.caption + "\"" + what;
}

}  // namespace

void Win32UserInterface::ShowMessageBox(const std::string& text, const std::string& title,
                                        MessageIcon icon) {
  // Owned by the host's active window, which stays disabled while the box is up; without one
  // the box still disables the thread's other windows.
  HWND owner = GetActiveWindow();
  UINT style = MB_OK | MB_SETFOREGROUND |
               (icon == MessageIcon::kCritical ? MB_ICONERROR : MB_ICONINFORMATION);
  if (owner == nullptr) style |= MB_TASKMODAL;
  MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), style);
}

void Win32UserInterface::ShowDialog(const FormDescription& form, DialogLogic& logic) {
  FormControls controls(form);
  logic.Load(controls);
  PrintLine(DialogLine(form, " shown"));
  // Whatever is due runs while the window is open, as it would while a person reads it.
  DispatchPendingMessages();
  if (logic.Unload(controls)) {
    PrintLine(DialogLine(form, " closed"));
    return;
  }
  PrintLine(DialogLine(form, " close refused"));
  PrintLine(DialogLine(form, " abandoned: no further answer"));
}

}  // namespace dmx::win32
