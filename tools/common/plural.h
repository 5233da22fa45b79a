// A count with its noun, for the receiving tools' summaries: "1 frame", "3 frames".
#pragma once

#include <cstdint>
#include <string>

namespace dmx::tools {

inline std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace dmx::tools
