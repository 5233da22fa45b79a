// A name from outside (a settings name, a path built from one) as an error text quotes it: in
// single quotes, and cut when it is long, so that a huge name does not make a huge message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dmx {

// Names up to this many characters are quoted whole.
inline constexpr std::size_t kQuotedNameCharacters = 200;

// 'NAME' for a name of at most kQuotedNameCharacters characters. A longer one keeps its first
// kQuotedNameCharacters characters, marked as cut and followed by its length:
// 'AAAA…' (1048576 characters). The cut never falls inside a UTF-8 sequence, so quoting valid
// text gives valid text; each byte that belongs to no sequence counts as one character.
std::string QuotedName(std::string_view name);

}  // namespace dmx
