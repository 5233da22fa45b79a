#include "platform/posix/locale_number_format.h"

#include <langinfo.h>
#include <locale.h>

namespace dmx::posix {

base::NumberFormat LocaleNumberFormat() {
  base::NumberFormat format;
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return format;
  const char* decimal = nl_langinfo_l(RADIXCHAR, locale);
  const char* group = nl_langinfo_l(THOUSEP, locale);
  if (decimal != nullptr && decimal[0] != '\0') format.decimalSeparator = decimal;
  if (group != nullptr && group[0] != '\0') {
    format.groupSeparator = group;
  } else {
    // One character, assigned as such: g++ 12 at -O3 warns (-Wrestrict) on a one-character
    // literal assigned to a string.
    format.groupSeparator.assign(1, format.decimalSeparator == "," ? '.' : ',');
  }
  freelocale(locale);
  return format;
}

}  // namespace dmx::posix
