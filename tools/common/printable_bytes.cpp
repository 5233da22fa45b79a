#include "tools/common/printable_bytes.h"

#include <cstdio>

namespace dmx::tools {

std::string PrintableBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    // With the backslash escaped too, the four characters \x0A in the data stay distinct from a
    // single byte 0x0A.
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      // Four characters, such as \x0A, and the terminating zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

std::string HexByte(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
    if (i > 0) text += ' ';
    text += cell;
  }
  // Three bytes 45 53 50 with a limit of 2 give "45 53 ...".
  if (bytes.size() > limit) text += " ...";
  return text;
}

}  // namespace dmx::tools
