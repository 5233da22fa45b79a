// Windows shown to a person at the terminal (keys from standard input, the window drawn on
// standard output), while the event loop keeps running.
#pragma once

#include <string>

#include "platform/ui_service.h"

namespace dmx::posix_system {

// Shows the box and returns when the user presses Enter, or when input ends.
void TerminalMessageBox(const std::string& text, const std::string& title,
                        platform::MessageIcon icon);

// Draws the form as it stands (Load has run), lets the user edit it and returns once Unload
// has accepted a close. Enter closes; the end of input closes too, and a close refused then
// ends the dialog all the same, since nobody is left to correct it.
void TerminalDialog(platform::FormControls& controls, platform::DialogLogic& logic);

}  // namespace dmx::posix_system
