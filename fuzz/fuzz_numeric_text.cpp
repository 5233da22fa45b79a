// Arbitrary text through the numeric conversions: nothing crashes, nothing raises anything but
// 6 or 13, and the readings agree with each other.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/runtime_error.h"
#include "contract/numeric_text.h"

namespace {

struct Outcome {
  std::int64_t value = 0;
  std::int32_t error = 0;  // 0, 6 or 13
};

template <typename Convert>
Outcome Run(Convert&& convert) {
  try {
    return {convert(), 0};
  } catch (const dmx::RuntimeError& error) {
    if (error.Number() != dmx::error::kOverflow && error.Number() != dmx::error::kTypeMismatch) {
      std::abort();
    }
    return {0, error.Number()};
  }
}

const dmx::NumberFormat kFormats[] = {
    {".", ","}, {",", "."}, {",", "\xE2\x80\xAF"},  // a group separator of three bytes
    {".", ""},  {"", ","},  {".", "."},             // degenerate, but must not crash
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const dmx::NumberFormat& format = kFormats[data[0] % std::size(kFormats)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<dmx::NumericValue> parsed = dmx::ParseNumericText(text, format);
  const Outcome int32 = Run([&] { return dmx::TextToInt32(text, format); });
  const Outcome byte = Run([&] { return dmx::TextToByte(text, format); });
  const bool numeric = dmx::IsNumericText(text, format);
  (void)dmx::ReadNumberLiteral(text);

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
  return 0;
}
