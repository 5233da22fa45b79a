#include "base/utf.h"

#include <cstdint>

namespace dmx::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check for surrogates: a kept one falls in the three-byte branch, so D800 becomes ED A0
// 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

std::string ToUtf8(std::u16string_view text, bool keepSurrogates) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
        // index then moves past the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (!keepSurrogates) {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF && !keepSurrogates) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// How many bytes the sequence that `lead` starts takes: 1 to 4, or 0 for a byte that starts none
// (a continuation byte, or one never used in UTF-8).
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

struct Decoded {
  char32_t character;
  std::size_t length;  // the bytes it took
};

// The character at the front of `text` (which is not empty). What is no character becomes the
// replacement: a byte that starts none, or a sequence cut short by the end or broken off by a
// byte that does not continue it, is one bad byte, and the next byte is read anew; a whole
// sequence that is not allowed (too long a form, beyond U+10FFFF, a surrogate unless kept) is one
// bad character.
Decoded DecodeUtf8(std::string_view text, bool keepSurrogates) {
  const auto lead = static_cast<std::uint8_t>(text.front());
  const std::size_t length = SequenceLength(lead);
  if (length == 1) return {lead, 1};
  if (length == 0 || length > text.size()) return {kReplacement, 1};
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[k]);
    if ((next & 0xC0) != 0x80) return {kReplacement, 1};
    value = (value << 6) | (next & 0x3F);
  }
  const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < minimum || value > 0x10FFFF || (surrogate && !keepSurrogates)) {
    return {kReplacement, length};
  }
  return {value, length};
}

std::u16string ToUtf16(std::string_view text, bool keepSurrogates) {
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Decoded decoded = DecodeUtf8(text, keepSurrogates);
    AppendUtf16(out, decoded.character);
    text.remove_prefix(decoded.length);
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  return ToUtf8(text, false);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return ToUtf16(text, false);
}

std::string Utf16ToUtf8KeepingSurrogates(std::u16string_view text) {
  return ToUtf8(text, true);
}

std::u16string Utf8ToUtf16KeepingSurrogates(std::string_view text) {
  return ToUtf16(text, true);
}

}  // namespace dmx::base
