// A name from outside (a settings name, a path built from one, a receiver's host name) as an
// error text quotes it: in single quotes, cut when it is long, so that a huge name does not make
// a huge message, and with a NUL written out, since the text ends there for many who read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dmx::base {

// Names up to this many characters are quoted whole.
inline constexpr std::size_t kQuotedNameCharacters = 200;

// What a quote of a name shows between its quotes: the name, or its first
// kQuotedNameCharacters characters followed by "…" when it is longer; each NUL as the four
// characters \x00. `characters` is the name's own length.
struct QuotedText {
  std::string shown;
  std::size_t characters = 0;
  bool cut = false;
};
QuotedText ShownForQuoting(std::string_view name);

// 'NAME' for a name of at most kQuotedNameCharacters characters. A longer one keeps its first
// kQuotedNameCharacters characters, marked as cut and followed by its length:
// 'AAAA…' (1048576 characters). The cut never falls inside a UTF-8 sequence, so quoting valid
// text gives valid text; each byte that belongs to no sequence counts as one character.
std::string QuotedName(std::string_view name);

// " (N characters)", what follows the quote of a cut name.
std::string LengthNote(std::size_t characters);

}  // namespace dmx::base
