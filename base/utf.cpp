/*
 * Converts between UTF-8 and UTF-16 through single code points. One routine per direction does the
 * decoding, and its flag decides whether a lone surrogate is kept or replaced; the four public
 * functions only choose that flag.
 */
#include "base/utf.h"

#include <cstdint>

namespace dmx {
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

std::u16string ToUtf16(std::string_view text, bool keepSurrogates) {
  std::u16string out;
  // Enough for the whole result, as no sequence yields more units than it has bytes.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<std::uint8_t>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    char32_t c = kReplacement;
    if (length == 1) {
      c = lead;
    } else if (length > 1 && i + static_cast<std::size_t>(length) <= text.size()) {
      // The shift leaves the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
      // for four.
      char32_t value = lead & (0x7F >> length);
      bool valid = true;
      for (int k = 1; k < length; ++k) {
        auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        value = (value << 6) | (next & 0x3F);
      }
      // A smaller value is an overlong form, such as C0 80 for zero, and is replaced.
      char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
      if (valid && value >= minimum && value <= 0x10FFFF && (keepSurrogates || !surrogate)) {
        c = value;
      } else if (!valid) {
        // A missing continuation byte costs only the lead, so decoding resumes at the next byte. A
        // complete sequence with a forbidden value keeps its length and becomes a single U+FFFD.
        length = 1;
      }
    } else {
      length = 1;
    }
    AppendUtf16(out, c);
    i += static_cast<std::size_t>(length);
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

}  // namespace dmx
