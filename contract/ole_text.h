// COM text to and from the core's UTF-16. OLECHAR is char16_t on Linux and wchar_t (16 bits)
// on Windows: the same code units under two type names, copied unit by unit.
#pragma once

#include <string>
#include <string_view>

#include "base/com.h"

namespace dmx {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "COM text is UTF-16");

inline std::u16string OleToUtf16(const OLECHAR* text, std::size_t length) {
  if (text == nullptr) return {};
  return std::u16string(text, text + length);
}

// `text` ends with a zero unit.
inline std::u16string OleToUtf16(const OLECHAR* text) {
  if (text == nullptr) return {};
  return OleToUtf16(text, std::char_traits<OLECHAR>::length(text));
}

inline std::basic_string<OLECHAR> Utf16ToOle(std::u16string_view text) {
  return std::basic_string<OLECHAR>(text.begin(), text.end());
}

}  // namespace dmx
