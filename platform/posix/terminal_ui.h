// Windows shown to a person at the terminal, while the event loop keeps running.
#pragma once

#include <string>

#include "platform/ui_service.h"

namespace dmx::posix {

// Shows the box and returns when the user presses Enter.
void TerminalMessageBox(const std::string& text, const std::string& title, MessageIcon icon);

// Renders the form, lets the user edit it and returns once Unload has accepted a close.
void TerminalDialog(FormControls& controls, DialogLogic& logic);

}  // namespace dmx::posix
