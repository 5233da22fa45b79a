// The user's numeric separators on Windows, from the user's locale settings.
#pragma once

#include "base/number_format.h"

namespace dmx::win32 {

// The decimal and digit-grouping symbols of the user's locale, as the user may have changed
// them. A locale without a grouping symbol gets "," (or "." where the decimal symbol is ",").
base::NumberFormat LocaleNumberFormat();

}  // namespace dmx::win32
