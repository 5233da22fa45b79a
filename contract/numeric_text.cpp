#include "contract/numeric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/runtime_error.h"
#include "contract/rounding.h"

namespace dmx {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

std::optional<NumericValue> ParseLiteral(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  NumericValue result;
  result.isLiteral = true;
  const int bitsPerDigit = base == 16 ? 4 : 3;
  for (char c : digits) {
    int v = HexValue(c);
    if (v < 0 || v >= base) return std::nullopt;
    if ((result.literalBits >> (64 - bitsPerDigit)) != 0) result.literalTooLong = true;
    result.literalBits = (result.literalBits << bitsPerDigit) | static_cast<std::uint64_t>(v);
  }
  result.value = static_cast<double>(result.literalBits);
  return result;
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

// Digits are copied into a plain "-123.45e6" form, which from_chars reads without locale.
std::optional<NumericValue> ParseDecimal(std::string_view text, const NumberFormat& format) {
  std::string plain;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') plain.push_back('-');
    text.remove_prefix(1);
  }
  std::size_t digits = 0;
  while (!text.empty()) {
    if (IsDigit(text.front())) {
      plain.push_back(text.front());
      text.remove_prefix(1);
      ++digits;
    } else if (digits > 0 && Consume(text, format.groupSeparator)) {
      continue;
    } else {
      break;
    }
  }
  if (Consume(text, format.decimalSeparator)) {
    plain.push_back('.');
    while (!text.empty() && IsDigit(text.front())) {
      plain.push_back(text.front());
      text.remove_prefix(1);
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    plain.push_back('e');
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      plain.push_back(text.front());
      text.remove_prefix(1);
    }
    std::size_t exponentDigits = 0;
    while (!text.empty() && IsDigit(text.front())) {
      plain.push_back(text.front());
      text.remove_prefix(1);
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;

  NumericValue result;
  const char* first = plain.data();
  const char* last = plain.data() + plain.size();
  auto [end, ec] = std::from_chars(first, last, result.value);
  if (ec == std::errc::result_out_of_range) {
    result.value = OutOfRangeValue(plain);
  } else if (ec != std::errc() || end != last) {
    return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<NumericValue> ParseNumericText(std::string_view text, const NumberFormat& format) {
  text = Trim(text);
  if (text.size() >= 2 && text[0] == '&') {
    char kind = text[1];
    if (kind == 'H' || kind == 'h') return ParseLiteral(text.substr(2), 16);
    if (kind == 'O' || kind == 'o') return ParseLiteral(text.substr(2), 8);
    return std::nullopt;
  }
  return ParseDecimal(text, format);
}

bool IsNumericText(std::string_view text, const NumberFormat& format) {
  auto number = ParseNumericText(text, format);
  return number && (number->isLiteral || std::isfinite(number->value));
}

namespace {

double LiteralValue(std::uint64_t bits, bool tooLong) {
  if (tooLong) return HUGE_VAL;
  if (bits <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
  if (bits <= 0xFFFFFFFFu) return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  return static_cast<double>(bits);
}

}  // namespace

double ReadNumberLiteral(std::string_view text) {
  std::string squeezed;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') squeezed.push_back(c);
  }
  std::string_view rest = squeezed;
  if (rest.size() >= 2 && rest[0] == '&') {
    int base = (rest[1] == 'H' || rest[1] == 'h') ? 16 : (rest[1] == 'O' || rest[1] == 'o') ? 8 : 0;
    if (base == 0) return 0.0;
    std::uint64_t bits = 0;
    bool tooLong = false;
    const int bitsPerDigit = base == 16 ? 4 : 3;
    for (char c : rest.substr(2)) {
      int v = HexValue(c);
      if (v < 0 || v >= base) break;
      if ((bits >> (64 - bitsPerDigit)) != 0) tooLong = true;
      bits = (bits << bitsPerDigit) | static_cast<std::uint64_t>(v);
    }
    return LiteralValue(bits, tooLong);
  }
  std::string plain;
  std::size_t i = 0;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    if (rest[i] == '-') plain.push_back('-');
    ++i;
  }
  std::size_t digits = 0;
  while (i < rest.size() && IsDigit(rest[i])) {
    plain.push_back(rest[i++]);
    ++digits;
  }
  if (i < rest.size() && rest[i] == '.') {
    plain.push_back('.');
    ++i;
    while (i < rest.size() && IsDigit(rest[i])) {
      plain.push_back(rest[i++]);
      ++digits;
    }
  }
  if (digits == 0) return 0.0;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) exponent.push_back(rest[j++]);
    std::size_t exponentDigits = 0;
    while (j < rest.size() && IsDigit(rest[j])) {
      exponent.push_back(rest[j++]);
      ++exponentDigits;
    }
    if (exponentDigits > 0) plain += exponent;
  }
  double value = 0.0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    double outside = OutOfRangeValue(plain);
    return outside == 0.0 ? 0.0 : outside;
  }
  return value;
}

std::int32_t DoubleToInt32(double value) {
  if (std::isnan(value)) throw Overflow();
  double rounded = RoundHalfEven(value);
  if (rounded < -2147483648.0 || rounded > 2147483647.0) throw Overflow();
  return static_cast<std::int32_t>(rounded);
}

std::uint8_t DoubleToByte(double value) {
  if (std::isnan(value)) throw Overflow();
  double rounded = RoundHalfEven(value);
  if (rounded < 0.0 || rounded > 255.0) throw Overflow();
  return static_cast<std::uint8_t>(rounded);
}

std::uint8_t TextToByte(std::string_view text, const NumberFormat& format) {
  auto number = ParseNumericText(text, format);
  if (!number) throw TypeMismatch();
  if (number->isLiteral) {
    if (number->literalTooLong || number->literalBits > 0xFF) throw Overflow();
    return static_cast<std::uint8_t>(number->literalBits);
  }
  return DoubleToByte(number->value);
}

std::int32_t TextToInt32(std::string_view text, const NumberFormat& format) {
  auto number = ParseNumericText(text, format);
  if (!number) throw TypeMismatch();
  if (number->isLiteral) {
    if (number->literalTooLong || number->literalBits > 0xFFFFFFFFu) throw Overflow();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number->literalBits));
  }
  return DoubleToInt32(number->value);
}

std::string DecimalText(std::int64_t value) {
  return std::to_string(value);
}

std::string HexDigits(std::int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto bits = static_cast<std::uint32_t>(value);
  std::string out;
  do {
    out.insert(out.begin(), kDigits[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  return out;
}

}  // namespace dmx
