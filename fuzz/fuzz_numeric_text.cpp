// Arbitrary text through the numeric conversions: nothing crashes, nothing raises anything but
// 6 or 13, and the readings agree with each other.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/runtime_error.h"
#include "contract/numeric_text.h"

namespace dmx::fuzz {
namespace {

struct Outcome {
  std::int64_t value = 0;
  std::int32_t error = 0;  // 0, 6 or 13
};

template <typename Convert>
Outcome Run(Convert&& convert) {
  try {
    return {convert(), 0};
  } catch (const base::RuntimeError& error) {
    if (error.Number() != base::error::kOverflow && error.Number() != base::error::kTypeMismatch) {
      std::abort();
    }
    return {0, error.Number()};
  }
}

const base::NumberFormat kFormats[] = {
    {".", ","}, {",", "."}, {",", "\xE2\x80\xAF"},  // a group separator of three bytes
    {".", ""},  {"", ","},  {".", "."},             // degenerate, but must not crash
};

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const base::NumberFormat& format = kFormats[data[0] % std::size(kFormats)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<contract::NumericValue> parsed = contract::ParseNumericText(text, format);
  const Outcome int32 = Run([&] { return contract::TextToInt32(text, format); });
  const Outcome byte = Run([&] { return contract::TextToByte(text, format); });
  const bool numeric = contract::IsNumericText(text, format);
  const double literal = contract::ReadNumberLiteral(text);

  if (!parsed) {
    if (int32.error != 13 || byte.error != 13 || numeric) std::abort();
    return 0;
  }
  if (int32.error == 13 || byte.error == 13) std::abort();
  if (numeric != (parsed->isLiteral || std::isfinite(parsed->value))) std::abort();
  // A byte is a 32-bit integer too, and a 32-bit integer in 0..255 is a byte.
  if (byte.error == 0 && (int32.error != 0 || int32.value != byte.value)) std::abort();
  if (int32.error == 0 && int32.value >= 0 && int32.value <= 255 &&
      (byte.error != 0 || byte.value != int32.value)) {
    std::abort();
  }
  if (byte.error == 0 && (byte.value < 0 || byte.value > 255)) std::abort();
  // Literals are bit patterns: they fit when their bits do.
  if (parsed->isLiteral) {
    const bool fits32 = !parsed->literalTooLong && parsed->literalBits <= 0xFFFFFFFFu;
    if ((int32.error == 0) != fits32) std::abort();
    if (fits32 && static_cast<std::uint32_t>(int32.value) != parsed->literalBits) std::abort();
  } else if (std::isfinite(parsed->value) && std::fabs(parsed->value) < 2e9) {
    if (int32.error != 0 || std::fabs(static_cast<double>(int32.value) - parsed->value) > 0.5) {
      std::abort();
    }
  }

  // Where both readings see the same characters (blanks they both skip, a full stop for the
  // fraction, no grouping), the literal reading gets the same number; a literal longer than a
  // 16-bit one is the same 32-bit value.
  if (text.find_first_of("\r\v\f") != std::string_view::npos) return 0;
  if (!parsed->isLiteral) {
    const bool plainSeparators = format.decimalSeparator == "." &&
                                 (format.groupSeparator.empty() ||
                                  text.find(format.groupSeparator) == std::string_view::npos);
    if (plainSeparators && literal != parsed->value) std::abort();
    return 0;
  }
  const std::size_t first = text.find_first_not_of(" \t\n");
  const std::size_t digits = text.find_last_not_of(" \t\n") - first - 1;
  const bool hexadecimal = text[first + 1] == 'H' || text[first + 1] == 'h';
  const bool longer = hexadecimal ? digits > 4 : digits > 6 || parsed->literalBits > 0xFFFF;
  if (longer && int32.error == 0 && literal != static_cast<double>(int32.value)) std::abort();
  return 0;
}

}  // namespace
}  // namespace dmx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return dmx::fuzz::TestOneInput(data, size);
}
