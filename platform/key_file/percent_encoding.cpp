#include "platform/key_file/percent_encoding.h"

namespace dmx::key_file {

std::string PercentEncode(std::string_view text, bool (*escape)(unsigned char byte)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (escape(byte)) {
      out.push_back('%');
      // High half first: '[' is 0x5B, so it becomes "%5B".
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace dmx::key_file
