// The user's numeric separators on Linux, from the locale the environment names.
#pragma once

#include "base/number_format.h"

namespace dmx::posix {

// LC_ALL, LC_NUMERIC or LANG as the C library reads them. A locale without a grouping
// separator gets "," (or "." where the decimal separator is ","), as the platform's are.
base::NumberFormat LocaleNumberFormat();

}  // namespace dmx::posix
