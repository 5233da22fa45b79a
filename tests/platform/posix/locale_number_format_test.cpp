// The user's number format as the C library reads it from the environment's locale, with the
// German locale the bootstrap prepares: a decimal comma and a point between thousands.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/posix/locale_number_format.h"

namespace dmx::test {
namespace {

constexpr const char* kGerman = "de_DE.UTF-8";

struct LocaleCase {
  const char* name;
  const char* lcAll = nullptr;  // nullptr: not set
  const char* lcNumeric = nullptr;
  const char* lang = nullptr;
  const char* decimal;
  const char* group;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
  *out << c.name;
}

bool HasLocale(const char* name) {
  locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
}

// The three variables the C library consults, set for one test and put back afterwards.
class LocaleNumberFormatTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    if (!HasLocale(kGerman)) GTEST_SKIP() << kGerman << " is not installed (script/bootstrap)";
    for (auto& [name, saved] : saved_) {
      const char* value = std::getenv(name);
      if (value != nullptr) saved = value;
    }
  }
  void TearDown() override {
    for (const auto& [name, saved] : saved_) Set(name, saved ? saved->c_str() : nullptr);
  }

  static void Set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::pair<const char*, std::optional<std::string>> saved_[3] = {
      {"LC_ALL", {}}, {"LC_NUMERIC", {}}, {"LANG", {}}};
};

TEST_P(LocaleNumberFormatTest, SeparatorsComeFromTheLocaleTheEnvironmentNames) {
  const LocaleCase& c = GetParam();
  Set("LC_ALL", c.lcAll);
  Set("LC_NUMERIC", c.lcNumeric);
  Set("LANG", c.lang);
  const base::NumberFormat format = posix::LocaleNumberFormat();
  EXPECT_EQ(format.decimalSeparator, c.decimal);
  EXPECT_EQ(format.groupSeparator, c.group);
}

// The C locale has no grouping separator: it gets "," beside its decimal point.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleNumberFormatTest,
    ::testing::Values(
        LocaleCase{.name = "GermanByLcAll", .lcAll = kGerman, .decimal = ",", .group = "."},
        LocaleCase{.name = "GermanByLang", .lang = kGerman, .decimal = ",", .group = "."},
        LocaleCase{.name = "GermanNumbersInACLang",
                   .lcNumeric = kGerman,
                   .lang = "C",
                   .decimal = ",",
                   .group = "."},
        LocaleCase{.name = "LcNumericBeforeLang",
                   .lcNumeric = "C",
                   .lang = kGerman,
                   .decimal = ".",
                   .group = ","},
        LocaleCase{.name = "LcAllBeforeTheOthers",
                   .lcAll = "C",
                   .lcNumeric = kGerman,
                   .lang = kGerman,
                   .decimal = ".",
                   .group = ","},
        LocaleCase{.name = "NothingSet", .decimal = ".", .group = ","},
        LocaleCase{.name = "UnknownLocale", .lang = "xx_XX.UTF-8", .decimal = ".", .group = ","}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dmx::test
