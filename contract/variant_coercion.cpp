#include "contract/variant_coercion.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "base/ole_text.h"
#include "base/runtime_error.h"
#include "platform/bstr_text.h"

namespace dmx::contract {
namespace {

// An argument read once, references followed: the value in the form the conversions know,
// or why it has none.
struct Empty {};
struct Signed {
  std::int64_t value;
};
struct Unsigned {
  std::uint64_t value;
};
struct Floating {
  double value;
  int significantDigits;  // of its text: 7 in single, 15 in double precision
};
struct Date {
  double value;  // converts as a number, but has no text form
};
struct Currency {
  std::int64_t scaled;  // a count of ten-thousandths
};
struct Boolean {
  VARIANT_BOOL value;  // as stored: any value but 0 is true, the number is the value itself
};
struct Text {
  BSTR value;
};
struct Refused {
  HRESULT status;
};
using Scalar =
    std::variant<Empty, Signed, Unsigned, Floating, Date, Currency, Boolean, Text, Refused>;

// References to variants are followed this deep; a longer chain (or a cycle) is refused.
constexpr int kMaxVariantReferences = 3;

// Reads without regard to alignment or to which member of the union was written last.
template <typename T>
T Load(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

Scalar ReadScalar(const VARIANT& argument) {
  const VARIANT* v = &argument;
  for (int followed = 0; (v->vt & VT_BYREF) != 0; ++followed) {
    if (v->byref == nullptr) return Refused{E_POINTER};
    if ((v->vt & ~VT_BYREF) != VT_VARIANT) break;
    if (followed == kMaxVariantReferences) return Refused{DISP_E_TYPEMISMATCH};
    v = v->pvarVal;
  }
  const bool byReference = (v->vt & VT_BYREF) != 0;
  const auto type = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
  // A value held in the variant starts where every member of its union does.
  const void* at = byReference ? v->byref : static_cast<const void*>(&v->llVal);
  if ((type & VT_ARRAY) != 0) return Refused{DISP_E_TYPEMISMATCH};
  switch (type) {
    case VT_EMPTY:
      return byReference ? Scalar{Refused{DISP_E_BADVARTYPE}} : Scalar{Empty{}};
    case VT_I1:
      return Signed{Load<signed char>(at)};  // signed whatever the signedness of char
    case VT_UI1:
      return Unsigned{Load<BYTE>(at)};
    case VT_I2:
      return Signed{Load<SHORT>(at)};
    case VT_UI2:
      return Unsigned{Load<USHORT>(at)};
    case VT_I4:
      return Signed{Load<LONG>(at)};
    case VT_UI4:
      return Unsigned{Load<ULONG>(at)};
    case VT_INT:
      return Signed{Load<INT>(at)};
    case VT_UINT:
      return Unsigned{Load<UINT>(at)};
    case VT_I8:
      return Signed{Load<LONGLONG>(at)};
    case VT_UI8:
      return Unsigned{Load<ULONGLONG>(at)};
    case VT_R4:
      return Floating{Load<FLOAT>(at), 7};
    case VT_R8:
      return Floating{Load<DOUBLE>(at), 15};
    case VT_DATE:
      return Date{Load<DATE>(at)};
    case VT_CY:
      return Currency{Load<CY>(at).int64};
    case VT_BOOL:
      return Boolean{Load<VARIANT_BOOL>(at)};
    case VT_BSTR:
      return Text{Load<BSTR>(at)};
    case VT_NULL:
      return Refused{byReference ? DISP_E_BADVARTYPE : DISP_E_TYPEMISMATCH};
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_DECIMAL:
      return Refused{DISP_E_TYPEMISMATCH};
    default:
      return Refused{DISP_E_BADVARTYPE};
  }
}

HRESULT FromRuntimeError(const base::RuntimeError& error) {
  return error.Number() == base::error::kOverflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}

// Currency to the nearest whole unit, halves to the even neighbour.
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
std::string FormatDouble(double value, int significantDigits, const base::NumberFormat& format) {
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

// Whole units, then up to four places without trailing zeros. The text is only ever appended
// to: g++ 12 at -O3 warns (-Wrestrict) on a one-character literal put in front of a string.
std::string FormatCurrency(std::int64_t scaled, const base::NumberFormat& format) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string text;
  if (negative) text += '-';
  text += std::to_string(magnitude / 10000);
  if (const std::uint64_t fraction = magnitude % 10000; fraction != 0) {
    std::string places = std::to_string(10000 + fraction).substr(1);  // with leading zeros
    places.erase(places.find_last_not_of('0') + 1);
    text += format.decimalSeparator;
    text += places;
  }
  return text;
}

base::NumberFormat UserFormat(const NumberFormatSource& source) {
  return source ? source() : base::NumberFormat{};
}

// The conversions write `out` only when they succeed; each asks for the user's format only
// when its text form needs the separators.
struct ToInt32 {
  const NumberFormatSource& format;
  std::int32_t& out;

  HRESULT operator()(Empty) const { return Store(0); }
  HRESULT operator()(Signed number) const {
    if (number.value < std::numeric_limits<std::int32_t>::min() ||
        number.value > std::numeric_limits<std::int32_t>::max()) {
      return DISP_E_OVERFLOW;
    }
    return Store(static_cast<std::int32_t>(number.value));
  }
  HRESULT operator()(Unsigned number) const {
    if (number.value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return DISP_E_OVERFLOW;
    }
    return Store(static_cast<std::int32_t>(number.value));
  }
  HRESULT operator()(Floating number) const { return FromDouble(number.value); }
  HRESULT operator()(Date date) const { return FromDouble(date.value); }
  HRESULT operator()(Currency amount) const {
    return (*this)(Signed{CurrencyToInteger(amount.scaled)});
  }
  HRESULT operator()(Boolean boolean) const { return Store(boolean.value); }
  HRESULT operator()(Text text) const {
    // A platform that cannot give the format fails the call with its own error.
    const base::NumberFormat userFormat = UserFormat(format);
    try {
      return Store(TextToInt32(platform::BstrToUtf8(text.value), userFormat));
    } catch (const base::RuntimeError& error) {
      return FromRuntimeError(error);
    }
  }
  HRESULT operator()(Refused refused) const { return refused.status; }

 private:
  HRESULT Store(std::int32_t value) const {
    out = value;
    return S_OK;
  }
  HRESULT FromDouble(double value) const {
    try {
      return Store(DoubleToInt32(value));
    } catch (const base::RuntimeError& error) {
      return FromRuntimeError(error);
    }
  }
};

struct ToString {
  const NumberFormatSource& format;
  std::string& out;

  HRESULT operator()(Empty) const { return Store({}); }
  HRESULT operator()(Signed number) const { return Store(std::to_string(number.value)); }
  HRESULT operator()(Unsigned number) const { return Store(std::to_string(number.value)); }
  HRESULT operator()(Floating number) const {
    return Store(FormatDouble(number.value, number.significantDigits, UserFormat(format)));
  }
  HRESULT operator()(Date) const { return DISP_E_TYPEMISMATCH; }
  HRESULT operator()(Currency amount) const {
    return Store(FormatCurrency(amount.scaled, UserFormat(format)));
  }
  HRESULT operator()(Boolean boolean) const { return Store(boolean.value != 0 ? "True" : "False"); }
  // Texts are names the host gives (Init's): kept apart exactly, lone surrogates included.
  HRESULT operator()(Text text) const {
    return Store(platform::BstrToUtf8KeepingSurrogates(text.value));
  }
  HRESULT operator()(Refused refused) const { return refused.status; }

 private:
  HRESULT Store(std::string value) const {
    out = std::move(value);
    return S_OK;
  }
};

}  // namespace

bool IsMissingArgument(const VARIANT& argument) {
  return argument.vt == VT_ERROR && argument.scode == DISP_E_PARAMNOTFOUND;
}

HRESULT CoerceToInt32(const VARIANT& argument, const NumberFormatSource& format,
                      std::int32_t& out) {
  return std::visit(ToInt32{format, out}, ReadScalar(argument));
}

HRESULT CoerceToString(const VARIANT& argument, const NumberFormatSource& format,
                       std::string& out) {
  return std::visit(ToString{format, out}, ReadScalar(argument));
}

}  // namespace dmx::contract
