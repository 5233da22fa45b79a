#include "base/guid_text.h"

#include <cstdio>

namespace dmx::base {

std::string GuidText(const GUID& g) {
  // The text is 38 characters, and the terminating zero makes 39.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::optional<GUID> ParseGuidText(std::string_view text) {
  // Groups of hexadecimal digits: 8-4-4-4-12, inside braces.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  // Index 0 is the brace and 1 to 8 the first group, which puts the first dash at 9.
  static constexpr int kDashes[] = {9, 14, 19, 24};
  for (int d : kDashes) {
    if (text[static_cast<std::size_t>(d)] != '-') return std::nullopt;
  }
  // Reads at fixed offsets without a bounds check, relying on the length test above.
  auto hex = [&](std::size_t from, std::size_t count, std::uint64_t& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      char c = text[i];
      int v = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (v < 0) return false;
      out = (out << 4) | static_cast<std::uint64_t>(v);
    }
    return true;
  };
  GUID g{};
  std::uint64_t v = 0;
  if (!hex(1, 8, v)) return std::nullopt;
  g.Data1 = static_cast<std::uint32_t>(v);
  if (!hex(10, 4, v)) return std::nullopt;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!hex(15, 4, v)) return std::nullopt;
  g.Data3 = static_cast<std::uint16_t>(v);
  // The step from 22 to 25 skips the dash at 24.
  static constexpr std::size_t kBytes[] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!hex(kBytes[i], 2, v)) return std::nullopt;
    g.Data4[i] = static_cast<std::uint8_t>(v);
  }
  return g;
}

}  // namespace dmx::base
