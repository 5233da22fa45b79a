// Text to numbers: the locale-aware conversion behind settings and dispatch arguments, and the
// literal reading of the dialogs.
#include "contract/numeric_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/runtime_error.h"

namespace dmx::test {
namespace {

const base::NumberFormat kEnglish{".", ","};
const base::NumberFormat kGerman{",", "."};

// Markers for errors in the tables' expected column; no row expects either of them as a converted
// number.
constexpr std::int64_t kOverflow = -1000006;  // expected error 6
constexpr std::int64_t kMismatch = -1000013;  // expected error 13

template <typename Convert>
std::int64_t Outcome(Convert&& convert) {
  try {
    return convert();
  } catch (const base::RuntimeError& error) {
    if (error.Number() == 6) return kOverflow;
    if (error.Number() == 13) return kMismatch;
    return -1;
  }
}

struct Case {
  std::string text;
  const base::NumberFormat* format;
  std::int64_t expected;
};

// This is 10 to the power -401, far below the smallest double, and has to read as 0 instead of an
// overflow. It must be defined before the table below, which copies it during initialization.
const std::string kTinyFraction = "0." + std::string(400, '0') + "1";

// Halves go to the even neighbour before the range check: "-2147483648.5" becomes -2147483648 and
// fits, while "2147483647.5" becomes 2147483648 and overflows. Leading zeros do not count towards
// the width of a hexadecimal number, so twenty digits ending in 1 are still 1.
const Case kInt32Cases[] = {
    {"42", &kEnglish, 42},
    {" \t42 \n", &kEnglish, 42},
    {"+7", &kEnglish, 7},
    {"-5", &kEnglish, -5},
    {"1,234", &kEnglish, 1234},
    {"1.234", &kGerman, 1234},
    {"1,5", &kEnglish, 15},
    {"1,5", &kGerman, 2},
    {"2.5", &kEnglish, 2},
    {"3.5", &kEnglish, 4},
    {"-2.5", &kEnglish, -2},
    {"2,5", &kGerman, 2},
    {"0.5", &kEnglish, 0},
    {".5", &kEnglish, 0},
    {"1e3", &kEnglish, 1000},
    {"1.5E+2", &kEnglish, 150},
    {"25e-1", &kEnglish, 2},
    {"&HFF", &kEnglish, 255},
    {" &hff ", &kEnglish, 255},
    {"&HFFFFFFFF", &kEnglish, -1},
    {"&H80000000", &kEnglish, std::numeric_limits<std::int32_t>::min()},
    {"&O777", &kEnglish, 511},
    {"&H00000000000000000001", &kEnglish, 1},
    {"&H100000000", &kEnglish, kOverflow},
    {"&H1FFFFFFFFFFFFFFFF", &kEnglish, kOverflow},
    {"2147483647", &kEnglish, 2147483647},
    {"2147483648", &kEnglish, kOverflow},
    {"-2147483648", &kEnglish, std::numeric_limits<std::int32_t>::min()},
    {"-2147483649", &kEnglish, kOverflow},
    {"2147483647.5", &kEnglish, kOverflow},
    {"-2147483648.5", &kEnglish, std::numeric_limits<std::int32_t>::min()},
    {"1e400", &kEnglish, kOverflow},
    {"1e-400", &kEnglish, 0},
    {kTinyFraction, &kEnglish, 0},
    {"-" + kTinyFraction, &kEnglish, 0},
    {"1" + std::string(400, '0'), &kEnglish, kOverflow},
    {"", &kEnglish, kMismatch},
    {"   ", &kEnglish, kMismatch},
    {"abc", &kEnglish, kMismatch},
    {"12abc", &kEnglish, kMismatch},
    {"1 2", &kEnglish, kMismatch},
    {"--1", &kEnglish, kMismatch},
    {"+", &kEnglish, kMismatch},
    {".", &kEnglish, kMismatch},
    {",5", &kEnglish, kMismatch},
    {"1e", &kEnglish, kMismatch},
    {"&H", &kEnglish, kMismatch},
    {"&HG", &kEnglish, kMismatch},
    {"&O8", &kEnglish, kMismatch},
    {"&X1", &kEnglish, kMismatch},
    {"-&H1", &kEnglish, kMismatch},
    {"nan", &kEnglish, kMismatch},
    {"inf", &kEnglish, kMismatch},
};

TEST(NumericTextTest, TextToInt32) {
  for (const auto& c : kInt32Cases) {
    EXPECT_EQ(Outcome([&] { return contract::TextToInt32(c.text, *c.format); }), c.expected)
        << "'" << c.text.substr(0, 40) << "' with decimal " << c.format->decimalSeparator;
  }
}

TEST(NumericTextTest, TextToByte) {
  const Case cases[] = {
      {"0", &kEnglish, 0},
      {"255", &kEnglish, 255},
      {"256", &kEnglish, kOverflow},
      {"300", &kEnglish, kOverflow},
      {"-1", &kEnglish, kOverflow},
      {"-0.4", &kEnglish, 0},
      {"-0.5", &kEnglish, 0},
      {"-0.6", &kEnglish, kOverflow},
      {"254.5", &kEnglish, 254},
      {"255.5", &kEnglish, kOverflow},
      {"1,5", &kGerman, 2},
      {"1,5", &kEnglish, 15},
      {"&HFF", &kEnglish, 255},
      {"&H100", &kEnglish, kOverflow},
      {"&HFFFFFFFF", &kEnglish, kOverflow},
      {"x", &kEnglish, kMismatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome([&] { return contract::TextToByte(c.text, *c.format); }), c.expected)
        << "'" << c.text << "' with decimal " << c.format->decimalSeparator;
  }
}

TEST(NumericTextTest, SeparatorsMayBeLongerThanOneCharacter) {
  const base::NumberFormat french{",", "\u202F"};  // narrow no-break space between groups
  EXPECT_EQ(contract::TextToInt32("1\u202F234,5", french), 1234);
  EXPECT_EQ(Outcome([&] { return contract::TextToInt32("1 234", french); }), kMismatch);
}

TEST(NumericTextTest, NumericTestWantsAFiniteNumber) {
  EXPECT_TRUE(contract::IsNumericText(" 1,5 ", kGerman));
  EXPECT_TRUE(contract::IsNumericText("&HFFFFFFFFFF", kEnglish));
  EXPECT_TRUE(contract::IsNumericText(kTinyFraction, kEnglish));
  EXPECT_FALSE(contract::IsNumericText("1e400", kEnglish));
  EXPECT_FALSE(contract::IsNumericText("", kEnglish));
  EXPECT_FALSE(contract::IsNumericText("0x10", kEnglish));
}

TEST(NumericTextTest, LiteralReadingStopsAtTheFirstForeignCharacter) {
  const std::pair<std::string, double> cases[] = {
      {" 12 3", 123},
      {"888abc", 888},
      {"1.5e2x", 150},
      {"1,5", 1},
      {"-.5", -0.5},
      {"abc", 0},
      {"", 0},
      {"&H378", 888},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      // The width follows the digits written: leading zeros make a 32-bit literal.
      {"&H0FFFF", 65535},
      {"&H00008000", 32768},
      {"&H0000FFFF", 65535},
      {"&O17", 15},
      {"&O177777", -1},
      {"&O100000", -32768},
      {"&O200000", 65536},
      {"&O0177777", 65535},
      {"&O37777777777", -1},
      {"&Hxyz", 0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {kTinyFraction, 0},
      {"1e-400", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(contract::ReadNumberLiteral(text), value) << "'" << text.substr(0, 40) << "'";
  }
}

TEST(NumericTextTest, TextForms) {
  EXPECT_EQ(contract::DecimalText(-5), "-5");
  EXPECT_EQ(contract::DecimalText(888), "888");
  EXPECT_EQ(contract::HexDigits(0), "0");
  EXPECT_EQ(contract::HexDigits(888), "378");
  EXPECT_EQ(contract::HexDigits(-1), "FFFFFFFF");
}

}  // namespace
}  // namespace dmx::test
