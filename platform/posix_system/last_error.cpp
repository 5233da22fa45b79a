#include "platform/posix_system/last_error.h"

namespace dmx::posix_system {
namespace {
thread_local std::string lastError;
}

void SetLastErrorText(const std::string& text) {
  lastError = text;
}
const char* LastErrorText() {
  return lastError.c_str();
}

}  // namespace dmx::posix_system
