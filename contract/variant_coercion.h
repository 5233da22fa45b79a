// Argument coercion at the automation boundary, as the platform's variant conversion does it.
//
// By-reference arguments are read through their pointer and never written. Integer, floating,
// currency, Boolean, text and empty arguments convert; floating values round half to even;
// text goes through the locale-aware numeric conversion. The result is S_OK,
// DISP_E_TYPEMISMATCH (cannot convert), DISP_E_OVERFLOW (does not fit) or DISP_E_BADVARTYPE.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/com.h"
#include "contract/numeric_text.h"

namespace dmx::contract {

// `format` is asked only when the conversion needs the user's separators.
using NumberFormatSource = std::function<base::NumberFormat()>;

HRESULT CoerceToInt32(const VARIANT& argument, const NumberFormatSource& format, std::int32_t& out);
HRESULT CoerceToString(const VARIANT& argument, const NumberFormatSource& format, std::string& out);

// The missing-argument marker hosts pass for an omitted optional argument.
bool IsMissingArgument(const VARIANT& argument);

}  // namespace dmx::contract
