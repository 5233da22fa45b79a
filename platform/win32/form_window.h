// A dialog as a real window, laid out from its description.
//
// The window is a fixed-size tool window with a close box only, centred on the screen, its
// controls at their twips rectangles converted to pixels at the system's DPI, created in tab
// order so that the platform's dialog navigation follows it. It is modal without an owner: the
// thread's other windows are disabled while it is open, and a nested message loop keeps the
// thread's timers, socket notifications and further calls coming. Closing it (the close box or
// the system's close command) runs the dialog's Unload; a refusal keeps it open as it is.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ui_service.h"

namespace dmx::win32 {

// Loads the controls, shows the window and returns once Unload has accepted a close, or once the
// window was destroyed by other means (its values then stay as they were). An error raised by
// Load or Unload closes the window and is raised again here.
void ShowFormWindow(const platform::FormDescription& form, platform::DialogLogic& logic);

// What a program driving the window (a test, a scripting host) finds it and its controls by.
inline constexpr wchar_t kFormWindowClass[] = L"DmxFormWindow";
// Each control window carries its description's name (an atom of the process's local atom
// table) and its index in a control array plus one (0 for a single control).
inline constexpr wchar_t kControlNameProperty[] = L"DmxControlName";
inline constexpr wchar_t kControlIndexProperty[] = L"DmxControlIndex";

// The name and index a control window carries; an empty name for a window that is no control
// of a form.
struct ControlName {
  std::string name;
  int index = -1;
};
ControlName ControlNameOf(HWND control);

// The control window of `form` (a form window) with this name and index; nullptr when none.
HWND FindControl(HWND form, const std::string& name, int index);

// Pixels at `dotsPerInch` for a length in twips, rounded to the nearest pixel.
int TwipsToPixels(int twips, int dotsPerInch);

}  // namespace dmx::win32
