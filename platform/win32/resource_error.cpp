#include "platform/win32/resource_error.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace dmx::win32 {

base::RuntimeError ResourceError(const std::string& what) {
  constexpr std::int32_t kOutOfMemory = 7;
  return base::RuntimeError(kOutOfMemory,
                            "Out of memory: " + what + ": " + SystemMessage(GetLastError()));
}

}  // namespace dmx::win32
