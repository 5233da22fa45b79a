// The user's separators for numbers written as text.
#pragma once

#include <string>

namespace dmx::base {

struct NumberFormat {
  std::string decimalSeparator = ".";
  std::string groupSeparator = ",";
};

}  // namespace dmx::base
