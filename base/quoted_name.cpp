#include "base/quoted_name.h"

namespace dmx::base {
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

// The bytes shown for `text`, a whole number of characters.
void AppendShown(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\0') {
      out += "\\x00";
    } else {
      out += c;
    }
  }
}

}  // namespace

QuotedText ShownForQuoting(std::string_view name) {
  QuotedText quoted;
  std::size_t kept = name.size();  // bytes of the first kQuotedNameCharacters characters
  for (std::size_t at = 0; at < name.size(); at += CharacterLength(name, at)) {
    if (++quoted.characters == kQuotedNameCharacters) kept = at + CharacterLength(name, at);
  }
  quoted.cut = quoted.characters > kQuotedNameCharacters;
  AppendShown(quoted.shown, name.substr(0, quoted.cut ? kept : name.size()));
  if (quoted.cut) quoted.shown += "\xE2\x80\xA6";
  return quoted;
}

std::string LengthNote(std::size_t characters) {
  return " (" + std::to_string(characters) + " characters)";
}

std::string QuotedName(std::string_view name) {
  const QuotedText quoted = ShownForQuoting(name);
  return "'" + quoted.shown + "'" + (quoted.cut ? LengthNote(quoted.characters) : "");
}

}  // namespace dmx::base
