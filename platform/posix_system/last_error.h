// The reason of the last failure of a platform-library call, per thread.
#pragma once

#include <string>

namespace dmx::posix_system {

void SetLastErrorText(const std::string& text);
const char* LastErrorText();

}  // namespace dmx::posix_system
