// Identifiers as registry text: "{01234567-89AB-CDEF-0123-456789ABCDEF}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/com.h"

namespace dmx::base {

std::string GuidText(const GUID& guid);
std::optional<GUID> ParseGuidText(std::string_view text);

}  // namespace dmx::base
