// Checking a dialog's description for faults a window would show: every control whole inside
// the client area with a size, each tab index and each (name, index) once, the option buttons
// one group with the indexes 0..n-1 and at most one selected at the start, at most one control
// with the first focus. Every problem is one line; none is an empty list.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_service.h"

namespace dmx::test {

std::vector<std::string> FormProblems(const platform::FormDescription& form);

}  // namespace dmx::test
