// Text at the Win32 boundary is UTF-16 (`wchar_t`); inside the plug-ins it is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dmx::win32 {

// Ill-formed input becomes U+FFFD, as the system's conversion does.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// For names the host gave (registry paths made of them): a lone surrogate, as base/utf.h keeps
// it, comes back as itself, so names that differ only there stay apart.
std::wstring WidenKeepingSurrogates(std::string_view utf8);

// The system's text for an error code of GetLastError or Winsock, without the line break. The
// text is taken without its inserts, so no argument is ever read for them; each insert ("%1",
// "%2!s!") then names `subject` (the file the failure is about), or reads "(not named)".
std::string SystemMessage(unsigned long code, std::string_view subject = {});

// `text` with each insert replaced as SystemMessage does.
std::string ExpandMessageInserts(std::string_view text, std::string_view subject);

}  // namespace dmx::win32
