#include "contract/numeric_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/runtime_error.h"
#include "contract/rounding.h"

namespace dmx::contract {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool Consume(std::string_view& text, std::string_view token) {
  if (token.empty() || !text.starts_with(token)) return false;
  text.remove_prefix(token.size());
  return true;
}

// The value of a plain number ("-123.45e6") that from_chars found outside the double range:
// infinite when its leading digit stands at or above the units, otherwise zero.
double OutOfRangeValue(std::string_view plain) {
  const bool negative = !plain.empty() && plain.front() == '-';
  if (negative) plain.remove_prefix(1);
  const std::size_t exponentAt = plain.find('e');
  std::string_view mantissa = plain.substr(0, exponentAt);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t leading = mantissa.find_first_of("123456789");
  if (leading == std::string_view::npos) return negative ? -0.0 : 0.0;
  // The power of ten of the leading digit, and the exponent, saturated far beyond any double.
  constexpr std::int64_t kFar = 100000;
  std::int64_t power = leading < point ? static_cast<std::int64_t>(point - leading) - 1
                                       : -static_cast<std::int64_t>(leading - point);
  if (exponentAt != std::string_view::npos) {
    std::string_view digits = plain.substr(exponentAt + 1);
    bool negativeExponent = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    std::int64_t exponent = 0;
    for (char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), kFar);
    power += negativeExponent ? -exponent : exponent;
  }
  if (power >= 0) return negative ? -HUGE_VAL : HUGE_VAL;
  return negative ? -0.0 : 0.0;
}

// A number read from the start of a text. The numeric conversion and the literal reading share
// it: they differ only in the separators they pass and in how much of the text must belong to
// the number.
struct ScannedNumber {
  enum class Kind { kNothing, kLiteral, kPlain };
  Kind kind = Kind::kNothing;
  std::size_t length = 0;  // characters that belong to the number
  // "&H" and "&O" literals: the digits as written, and their value unless it passes 64 bits.
  int base = 0;
  std::size_t digits = 0;
  std::uint64_t bits = 0;
  bool tooLong = false;
  // Plain numbers: the value, and whether from_chars found it beyond the double range.
  double value = 0.0;
  bool outOfRange = false;
};

// A literal's digits, as far as they go; "&H" followed by no digit is a literal without digits.
ScannedNumber ScanLiteral(std::string_view text, int base) {
  ScannedNumber number;
  number.kind = ScannedNumber::Kind::kLiteral;
  number.base = base;
  const char* first = text.data() + 2;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), number.bits, base);
  number.digits = static_cast<std::size_t>(end - first);
  number.tooLong = ec == std::errc::result_out_of_range;
  if (number.tooLong) number.bits = 0;
  number.length = 2 + number.digits;
  return number;
}

// An optional sign, digits (with group separators after the first), an optional fraction and an
// exponent that counts only with digits of its own. Digits are copied into a plain "-123.45e6"
// form, which from_chars reads without locale.
ScannedNumber ScanPlain(std::string_view text, std::string_view decimalSeparator,
                        std::string_view groupSeparator) {
  ScannedNumber number;
  std::string plain;
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    if (rest.front() == '-') plain.push_back('-');
    rest.remove_prefix(1);
  }
  std::size_t digits = 0;
  while (!rest.empty()) {
    if (IsDigit(rest.front())) {
      plain.push_back(rest.front());
      rest.remove_prefix(1);
      ++digits;
    } else if (digits > 0 && Consume(rest, groupSeparator)) {
      continue;
    } else {
      break;
    }
  }
  if (Consume(rest, decimalSeparator)) {
    plain.push_back('.');
    while (!rest.empty() && IsDigit(rest.front())) {
      plain.push_back(rest.front());
      rest.remove_prefix(1);
      ++digits;
    }
  }
  if (digits == 0) return number;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    std::string_view exponent = rest.substr(1);
    std::string exponentText = "e";
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
      exponentText.push_back(exponent.front());
      exponent.remove_prefix(1);
    }
    std::size_t exponentDigits = 0;
    while (!exponent.empty() && IsDigit(exponent.front())) {
      exponentText.push_back(exponent.front());
      exponent.remove_prefix(1);
      ++exponentDigits;
    }
    if (exponentDigits > 0) {
      plain += exponentText;
      rest = exponent;
    }
  }
  number.kind = ScannedNumber::Kind::kPlain;
  number.length = text.size() - rest.size();
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), number.value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    number.outOfRange = true;
    number.value = OutOfRangeValue(plain);
  }
  return number;
}

ScannedNumber ScanNumber(std::string_view text, std::string_view decimalSeparator,
                         std::string_view groupSeparator) {
  if (text.size() >= 2 && text[0] == '&') {
    const char kind = text[1];
    if (kind == 'H' || kind == 'h') return ScanLiteral(text, 16);
    if (kind == 'O' || kind == 'o') return ScanLiteral(text, 8);
    return {};
  }
  return ScanPlain(text, decimalSeparator, groupSeparator);
}

}  // namespace

std::optional<NumericValue> ParseNumericText(std::string_view text,
                                             const base::NumberFormat& format) {
  text = Trim(text);
  const ScannedNumber number = ScanNumber(text, format.decimalSeparator, format.groupSeparator);
  // The whole text is the number, and a literal has digits.
  if (number.kind == ScannedNumber::Kind::kNothing || number.length != text.size()) {
    return std::nullopt;
  }
  NumericValue result;
  if (number.kind == ScannedNumber::Kind::kLiteral) {
    if (number.digits == 0) return std::nullopt;
    result.isLiteral = true;
    result.literalTooLong = number.tooLong;
    result.literalBits = number.bits;
    result.value = static_cast<double>(number.bits);
  } else {
    result.value = number.value;
  }
  return result;
}

bool IsNumericText(std::string_view text, const base::NumberFormat& format) {
  auto number = ParseNumericText(text, format);
  return number && (number->isLiteral || std::isfinite(number->value));
}

namespace {

// The width of a literal follows the digits written, not their value: up to four hexadecimal
// digits are a 16-bit value ("&HFFFF" is -1, "&H0FFFF" 65535), and so are up to six octal
// digits while they fit 16 bits ("&O177777" is -1, "&O200000" 65536). Longer literals are 32-bit
// values, and beyond 32 bits the plain value.
double LiteralValue(const ScannedNumber& number) {
  if (number.tooLong) return HUGE_VAL;
  const std::size_t shortDigits = number.base == 16 ? 4 : 6;
  if (number.digits <= shortDigits && number.bits <= 0xFFFF) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(number.bits));
  }
  if (number.bits <= 0xFFFFFFFFu) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.bits));
  }
  return static_cast<double>(number.bits);
}

}  // namespace

double ReadNumberLiteral(std::string_view text) {
  std::string squeezed;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') squeezed.push_back(c);
  }
  const ScannedNumber number = ScanNumber(squeezed, ".", "");
  switch (number.kind) {
    case ScannedNumber::Kind::kLiteral:
      return LiteralValue(number);
    case ScannedNumber::Kind::kPlain:
      // Too small for a double reads as zero, without a sign.
      return number.outOfRange && number.value == 0.0 ? 0.0 : number.value;
    case ScannedNumber::Kind::kNothing:
      break;
  }
  return 0.0;
}

std::int32_t DoubleToInt32(double value) {
  if (std::isnan(value)) throw base::Overflow();
  double rounded = RoundHalfEven(value);
  if (rounded < -2147483648.0 || rounded > 2147483647.0) throw base::Overflow();
  return static_cast<std::int32_t>(rounded);
}

std::uint8_t DoubleToByte(double value) {
  if (std::isnan(value)) throw base::Overflow();
  double rounded = RoundHalfEven(value);
  if (rounded < 0.0 || rounded > 255.0) throw base::Overflow();
  return static_cast<std::uint8_t>(rounded);
}

std::uint8_t TextToByte(std::string_view text, const base::NumberFormat& format) {
  auto number = ParseNumericText(text, format);
  if (!number) throw base::TypeMismatch();
  if (number->isLiteral) {
    if (number->literalTooLong || number->literalBits > 0xFF) throw base::Overflow();
    return static_cast<std::uint8_t>(number->literalBits);
  }
  return DoubleToByte(number->value);
}

std::int32_t TextToInt32(std::string_view text, const base::NumberFormat& format) {
  auto number = ParseNumericText(text, format);
  if (!number) throw base::TypeMismatch();
  if (number->isLiteral) {
    if (number->literalTooLong || number->literalBits > 0xFFFFFFFFu) throw base::Overflow();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number->literalBits));
  }
  return DoubleToInt32(number->value);
}

std::string DecimalText(std::int64_t value) {
  return std::to_string(value);
}

std::string HexDigits(std::int32_t value) {
  std::array<char, 8> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<std::uint32_t>(value), 16);
  (void)ec;  // eight digits hold every 32-bit value
  std::string out(digits.data(), end);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace dmx::contract
