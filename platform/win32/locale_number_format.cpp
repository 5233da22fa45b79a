#include "platform/win32/locale_number_format.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

std::string LocaleText(LCTYPE what) {
  wchar_t buffer[16] = {};
  const int length =
      GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buffer, static_cast<int>(std::size(buffer)));
  // The length counts the terminating NUL: 0 is a failed call, 1 an empty symbol.
  if (length <= 1) return {};
  return Narrow(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
}

}  // namespace

base::NumberFormat LocaleNumberFormat() {
  base::NumberFormat format;
  const std::string decimal = LocaleText(LOCALE_SDECIMAL);
  const std::string group = LocaleText(LOCALE_STHOUSAND);
  if (!decimal.empty()) format.decimalSeparator = decimal;
  // Built, not assigned from a literal: g++ 12 warns of an overlap in that inlined copy.
  format.groupSeparator = !group.empty()                   ? group
                          : format.decimalSeparator == "," ? std::string(".")
                                                           : std::string(",");
  return format;
}

}  // namespace dmx::win32
