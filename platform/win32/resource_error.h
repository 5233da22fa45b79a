// The error raised when the system refuses a window or timer: its resources are exhausted.
#pragma once

#include <string>

#include "base/runtime_error.h"

namespace dmx::win32 {

// 7 "Out of memory: WHAT: REASON", with the system's reason for the last failure.
base::RuntimeError ResourceError(const std::string& what);

}  // namespace dmx::win32
