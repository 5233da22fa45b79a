#include "platform/win32/wide_text.h"

#include <windows.h>

#include "base/utf.h"

namespace dmx::win32 {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call measures, the second fills. With an explicit size the length includes no
  // terminator, and a NUL inside the text is converted like any other character.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
  return text;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

std::wstring WidenKeepingSurrogates(std::string_view utf8) {
  const std::u16string units = base::Utf8ToUtf16KeepingSurrogates(utf8);
  return std::wstring(units.begin(), units.end());
}

// "%1!s! is missing" with subject "a.txt" gives "a.txt is missing".
std::string ExpandMessageInserts(std::string_view text, std::string_view subject) {
  const std::string_view name = subject.empty() ? std::string_view("(not named)") : subject;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t digits = at + 1;
    // Takes at most two digits: "%123" is the insert "%12" followed by a plain "3".
    while (digits < text.size() && digits - at <= 2 && text[digits] >= '0' && text[digits] <= '9') {
      ++digits;
    }
    // A "%" without a digit, as in "100%", and one followed by 0 stay in the text as they are.
    if (text[at] != '%' || digits == at + 1 || text[at + 1] == '0') {
      out.push_back(text[at++]);
      continue;
    }
    at = digits;
    // An insert may carry its format between exclamation marks: "%1!s!".
    if (at < text.size() && text[at] == '!') {
      // Without a closing mark the "!" is ordinary text and is kept after the name.
      const auto close = text.find('!', at + 1);
      if (close != std::string_view::npos) at = close + 1;
    }
    out += name;
  }
  return out;
}

std::string SystemMessage(unsigned long code, std::string_view subject) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A code the system has no text for still yields its number, e.g. "system error 12345".
  if (length == 0 || buffer == nullptr) return "system error " + std::to_string(code);
  std::wstring text(buffer, length);
  LocalFree(buffer);
  // The final full stop goes too, so the message can end a longer sentence.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return ExpandMessageInserts(Narrow(text), subject);
}

}  // namespace dmx::win32
