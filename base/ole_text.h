// Text at the automation boundary, in the system's character type: OLECHAR is char16_t here
// and wchar_t on Windows, UTF-16 on both. Ill-formed input becomes U+FFFD, as in base/utf.h.
#pragma once

#include <string>
#include <string_view>

#include "base/com.h"
#include "base/utf.h"

namespace dmx::base {

using OleString = std::basic_string<OLECHAR>;
using OleStringView = std::basic_string_view<OLECHAR>;

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "automation text is UTF-16");

inline OleString Utf8ToOle(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  return OleString(units.begin(), units.end());
}

inline std::string OleToUtf8(OleStringView text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

}  // namespace dmx::base
