// The text of a BSTR, whose length the system's string functions keep in front of it.
#pragma once

#include <string>

#include "base/ole_text.h"
#include "platform/automation_functions.h"

namespace dmx::platform {

// A null BSTR is the empty text; a BSTR may hold zeros, so its length counts, not a zero.
inline std::string BstrToUtf8(BSTR text) {
  if (text == nullptr) return {};
  return base::OleToUtf8(base::OleStringView(text, SysStringLen(text)));
}

// A name the host gives, kept apart from every other name: lone surrogates survive (base/utf.h).
inline std::string BstrToUtf8KeepingSurrogates(BSTR text) {
  if (text == nullptr) return {};
  return base::Utf16ToUtf8KeepingSurrogates(std::u16string(text, text + SysStringLen(text)));
}

}  // namespace dmx::platform
