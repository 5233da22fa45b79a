#include "contract/variant_coercion.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/runtime_error.h"
#include "base/utf.h"
#include "contract/ole_text.h"
#include "contract/rounding.h"

namespace dmx {
namespace {

// The value a by-reference argument points to, as a by-value variant (sharing any string).
// Nested references to variants are followed a few levels deep.
HRESULT Dereference(const VARIANT& in, VARIANT& out) {
  const VARIANT* current = &in;
  for (int depth = 0; depth < 4; ++depth) {
    VARTYPE vt = current->vt;
    if ((vt & VT_BYREF) == 0) {
      out = *current;
      return S_OK;
    }
    if (current->byref == nullptr) return E_POINTER;
    VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
      current = current->pvarVal;
      continue;
    }
    if (base & VT_ARRAY) return DISP_E_TYPEMISMATCH;
    out = VARIANT{};
    out.vt = base;
    switch (base) {
      case VT_I1:
        out.cVal = *current->pcVal;
        break;
      case VT_UI1:
        out.bVal = *current->pbVal;
        break;
      case VT_I2:
        out.iVal = *current->piVal;
        break;
      case VT_UI2:
        out.uiVal = *current->puiVal;
        break;
      case VT_I4:
        out.lVal = *current->plVal;
        break;
      case VT_UI4:
        out.ulVal = *current->pulVal;
        break;
      case VT_INT:
        out.intVal = *current->pintVal;
        break;
      case VT_UINT:
        out.uintVal = *current->puintVal;
        break;
      case VT_I8:
        out.llVal = *current->pllVal;
        break;
      case VT_UI8:
        out.ullVal = *current->pullVal;
        break;
      case VT_R4:
        out.fltVal = *current->pfltVal;
        break;
      case VT_R8:
        out.dblVal = *current->pdblVal;
        break;
      case VT_DATE:
        out.date = *current->pdate;
        break;
      case VT_CY:
        out.cyVal = *current->pcyVal;
        break;
      case VT_BOOL:
        out.boolVal = *current->pboolVal;
        break;
      case VT_BSTR:
        out.bstrVal = *current->pbstrVal;
        break;
      case VT_ERROR:
        out.scode = *current->pscode;
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
      case VT_DECIMAL:
        return DISP_E_TYPEMISMATCH;
      default:
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

// VT_I1 is signed whatever the signedness of char.
int SignedByte(CHAR c) {
  return static_cast<signed char>(c);
}

HRESULT FromRuntimeError(const RuntimeError& error) {
  return error.Number() == error::kOverflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}

HRESULT Int64ToInt32(std::int64_t value, std::int32_t& out) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return DISP_E_OVERFLOW;
  }
  out = static_cast<std::int32_t>(value);
  return S_OK;
}

HRESULT DoubleToInt32Result(double value, std::int32_t& out) {
  try {
    out = DoubleToInt32(value);
    return S_OK;
  } catch (const RuntimeError& error) {
    return FromRuntimeError(error);
  }
}

// Currency is a count of ten-thousandths.
std::int64_t CurrencyToInteger(std::int64_t scaled) {
  std::int64_t quotient = scaled / 10000;
  std::int64_t remainder = scaled % 10000;
  if (remainder > 5000 || (remainder == 5000 && (quotient & 1) != 0)) ++quotient;
  if (remainder < -5000 || (remainder == -5000 && (quotient & 1) != 0)) --quotient;
  return quotient;
}

// Up to `significantDigits` digits without trailing zeros, very large and small values with an
// exponent ("1.5", "1E+20"). to_chars ignores the process's C locale, so the only decimal
// separator in the text is the user's.
std::string FormatDouble(double value, int significantDigits, const NumberFormat& format) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                 significantDigits);
  if (ec != std::errc()) return {};
  std::string text(buffer, end);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  auto point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, format.decimalSeparator);
  return text;
}

std::string FormatCurrency(std::int64_t scaled, const NumberFormat& format) {
  bool negative = scaled < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  // Appended piece by piece: "-" + std::string&& makes g++ 12 at -O3 warn of a memcpy overlap.
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 10000);
  auto fraction = static_cast<unsigned>(magnitude % 10000);
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", fraction);
    std::string f = digits;
    while (f.back() == '0') f.pop_back();
    text += format.decimalSeparator + f;
  }
  return text;
}

NumberFormat UserFormat(const NumberFormatSource& source) {
  return source ? source() : NumberFormat{};
}

std::string BstrToUtf8(BSTR text) {
  if (text == nullptr) return {};
  return Utf16ToUtf8(OleToUtf16(text, SysStringLen(text)));
}

}  // namespace

bool IsMissingArgument(const VARIANT& argument) {
  return argument.vt == VT_ERROR && argument.scode == DISP_E_PARAMNOTFOUND;
}

HRESULT CoerceToInt32(const VARIANT& argument, const NumberFormatSource& format,
                      std::int32_t& out) {
  VARIANT v;
  HRESULT hr = Dereference(argument, v);
  if (FAILED(hr)) return hr;
  switch (v.vt) {
    case VT_EMPTY:
      out = 0;
      return S_OK;
    case VT_I1:
      out = SignedByte(v.cVal);
      return S_OK;
    case VT_UI1:
      out = v.bVal;
      return S_OK;
    case VT_I2:
      out = v.iVal;
      return S_OK;
    case VT_UI2:
      out = v.uiVal;
      return S_OK;
    case VT_I4:
      out = v.lVal;
      return S_OK;
    case VT_INT:
      out = v.intVal;
      return S_OK;
    case VT_UI4:
      return Int64ToInt32(v.ulVal, out);
    case VT_UINT:
      return Int64ToInt32(v.uintVal, out);
    case VT_I8:
      return Int64ToInt32(v.llVal, out);
    case VT_UI8:
      if (v.ullVal > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return DISP_E_OVERFLOW;
      }
      out = static_cast<std::int32_t>(v.ullVal);
      return S_OK;
    case VT_R4:
      return DoubleToInt32Result(v.fltVal, out);
    case VT_R8:
      return DoubleToInt32Result(v.dblVal, out);
    case VT_DATE:
      return DoubleToInt32Result(v.date, out);
    case VT_CY:
      return Int64ToInt32(CurrencyToInteger(v.cyVal.int64), out);
    case VT_BOOL:
      out = v.boolVal;
      return S_OK;
    case VT_BSTR: {
      // A platform that cannot give the format fails the call with its own error.
      const NumberFormat userFormat = UserFormat(format);
      try {
        out = TextToInt32(BstrToUtf8(v.bstrVal), userFormat);
        return S_OK;
      } catch (const RuntimeError& error) {
        return FromRuntimeError(error);
      }
    }
    case VT_NULL:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_DECIMAL:
      return DISP_E_TYPEMISMATCH;
    default:
      return (v.vt & VT_ARRAY) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
  }
}

HRESULT CoerceToString(const VARIANT& argument, const NumberFormatSource& format,
                       std::string& out) {
  VARIANT v;
  HRESULT hr = Dereference(argument, v);
  if (FAILED(hr)) return hr;
  switch (v.vt) {
    case VT_EMPTY:
      out.clear();
      return S_OK;
    case VT_I1:
      out = std::to_string(SignedByte(v.cVal));
      return S_OK;
    case VT_UI1:
      out = std::to_string(v.bVal);
      return S_OK;
    case VT_I2:
      out = std::to_string(v.iVal);
      return S_OK;
    case VT_UI2:
      out = std::to_string(v.uiVal);
      return S_OK;
    case VT_I4:
      out = std::to_string(v.lVal);
      return S_OK;
    case VT_INT:
      out = std::to_string(v.intVal);
      return S_OK;
    case VT_UI4:
      out = std::to_string(v.ulVal);
      return S_OK;
    case VT_UINT:
      out = std::to_string(v.uintVal);
      return S_OK;
    case VT_I8:
      out = std::to_string(v.llVal);
      return S_OK;
    case VT_UI8:
      out = std::to_string(v.ullVal);
      return S_OK;
    case VT_R4:
      out = FormatDouble(v.fltVal, 7, UserFormat(format));
      return S_OK;
    case VT_R8:
      out = FormatDouble(v.dblVal, 15, UserFormat(format));
      return S_OK;
    case VT_CY:
      out = FormatCurrency(v.cyVal.int64, UserFormat(format));
      return S_OK;
    case VT_BOOL:
      out = v.boolVal != 0 ? "True" : "False";
      return S_OK;
    case VT_BSTR:
      out = BstrToUtf8(v.bstrVal);
      return S_OK;
    case VT_NULL:
    case VT_DATE:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_DECIMAL:
      return DISP_E_TYPEMISMATCH;
    default:
      return (v.vt & VT_ARRAY) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
  }
}

}  // namespace dmx
