// Conversions between text and numbers, shared by both plug-ins.
//
// Two readings exist, as on the platform:
// - the locale-aware numeric conversion (settings, dispatch arguments, the dialog's numeric
//   test): the whole text must be a number; blanks around it, a leading sign, the locale's
//   decimal and digit-grouping separators, an exponent, and "&H"/"&O" literals are accepted;
// - the locale-independent literal reading (the dialog's address): reads as far as it can.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/number_format.h"

namespace dmx::contract {

// A number read from text: hexadecimal and octal literals keep their bit pattern, everything
// else is a floating value (infinite when it exceeds the double range).
struct NumericValue {
  bool isLiteral = false;         // "&H" or "&O"
  bool literalTooLong = false;    // more than 64 bits of digits
  std::uint64_t literalBits = 0;  // 0 when too long
  double value = 0.0;
};

std::optional<NumericValue> ParseNumericText(std::string_view text,
                                             const base::NumberFormat& format);

// Conversions to the settings' types: 13 (type mismatch) for text that is not a number,
// 6 (overflow) for a number outside the target's range. Fractions round half to even;
// a literal is taken as the target's bit pattern ("&HFFFFFFFF" is -1 as a 32-bit integer).
std::uint8_t TextToByte(std::string_view text, const base::NumberFormat& format);
std::int32_t TextToInt32(std::string_view text, const base::NumberFormat& format);

// The platform's numeric test: the whole text converts to a finite number.
bool IsNumericText(std::string_view text, const base::NumberFormat& format);

// The locale-independent literal reading: blanks, tabs and line feeds are skipped anywhere;
// "&H" introduces hexadecimal and "&O" octal digits, whose width follows the digits written
// (up to four hexadecimal digits, or up to six octal digits within 16 bits, are a signed 16-bit
// value; longer ones a signed 32-bit value; beyond 32 bits the plain value); otherwise an
// optional sign, digits, an optional fraction after a full stop and an optional exponent.
// Reading stops at the first character that cannot continue the number; nothing read is 0.
double ReadNumberLiteral(std::string_view text);

// Floating value to integer, rounding half to even; 6 (overflow) outside the range.
std::int32_t DoubleToInt32(double value);
std::uint8_t DoubleToByte(double value);

// Decimal text as the settings write it: digits, a leading "-" for negative numbers.
std::string DecimalText(std::int64_t value);

// Upper-case hexadecimal digits without leading zeros; negative values as their two's
// complement ("FFFFFFFF" for -1).
std::string HexDigits(std::int32_t value);

}  // namespace dmx::contract
