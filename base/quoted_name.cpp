#include "base/quoted_name.h"

namespace dmx {
namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The byte length of the character that starts at `at`: a lead byte with the continuation
// bytes that follow it (at most three), or one byte.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t wanted = lead >= 0xF0 && lead < 0xF8   ? 4
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xC0 && lead < 0xE0 ? 2
                                                           : 1;
  std::size_t length = 1;
  while (length < wanted && at + length < text.size() &&
         IsContinuation(static_cast<unsigned char>(text[at + length]))) {
    ++length;
  }
  return length;
}

}  // namespace

std::string QuotedName(std::string_view name) {
  std::size_t characters = 0;
  std::size_t kept = 0;  // bytes of the first kQuotedNameCharacters characters
  for (std::size_t at = 0; at < name.size(); at += CharacterLength(name, at)) {
    if (++characters == kQuotedNameCharacters) kept = at + CharacterLength(name, at);
  }
  if (characters <= kQuotedNameCharacters) return "'" + std::string(name) + "'";
  return "'" + std::string(name.substr(0, kept)) + "\xE2\x80\xA6' (" + std::to_string(characters) +
         " characters)";
}

}  // namespace dmx
