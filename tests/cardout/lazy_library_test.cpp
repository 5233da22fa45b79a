// A library with places to be taken from in order: the first one that is there is taken, one
// that is there but cannot be loaded ends the search, and each is looked for where it may be.
#include "cardout/lazy_library.h"

#include <gtest/gtest.h>

#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

using Texts = std::vector<std::string>;

int Answer() {
  return 42;
}

constexpr std::array<cardout::outside::LibraryChoice, 2> kChoices = {{
    {"first", platform::LibrarySearch::kPluginFolderThenSystem},
    {"second", platform::LibrarySearch::kPluginFolderOnly},
}};

struct ChoiceCase {
  const char* name;
  Texts available;
  Texts broken;
  std::int32_t error;  // 0: taken
  const char* taken;
  Texts searches;
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) {
  return out << c.name;
}

class LazyLibraryChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LazyLibraryChoiceTest, TakesTheFirstThatIsThere) {
  const ChoiceCase& c = GetParam();
  FakeLibraries libraries;
  for (const auto& name : c.available) {
    libraries.available[name] = {{"Answer", reinterpret_cast<void*>(&Answer)}};
  }
  libraries.broken.insert(c.broken.begin(), c.broken.end());
  cardout::LazyLibrary library(libraries, kChoices);
  try {
    EXPECT_EQ(library.Library().FileName(), c.taken);
    EXPECT_EQ(c.error, 0);
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), c.error);
  }
  EXPECT_EQ(libraries.searches, c.searches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LazyLibraryChoiceTest,
    ::testing::Values(
        ChoiceCase{
            "FirstThere", {"libfirst.so", "libsecond.so"}, {}, 0, "libfirst.so", {"libfirst.so"}},
        ChoiceCase{"OnlySecondThere",
                   {"libsecond.so"},
                   {},
                   0,
                   "libsecond.so",
                   {"libfirst.so", "libsecond.so plug-in folder only"}},
        ChoiceCase{"FirstBroken", {"libsecond.so"}, {"libfirst.so"}, 48, "", {"libfirst.so"}},
        ChoiceCase{
            "NoneThere", {}, {}, 48, "", {"libfirst.so", "libsecond.so plug-in folder only"}}),
    CaseName());

// Neither a failed search nor a missing optional function is remembered or raised.
TEST(LazyLibraryTest, AFailedSearchIsRepeatedAndAMissingFunctionIsOnlyAbsent) {
  FakeLibraries libraries;
  cardout::LazyLibrary library(libraries, kChoices);
  EXPECT_THROW(library.Library(), base::RuntimeError);
  libraries.available["libsecond.so"] = {{"Answer", reinterpret_cast<void*>(&Answer)}};
  EXPECT_EQ(library.Bind<int (*)()>("Answer")(), 42);
  EXPECT_EQ(library.TryBind<int (*)()>("Question"), nullptr);
  EXPECT_EQ(library.TryBind<int (*)()>("Answer")(), 42);
  EXPECT_EQ(libraries.loads, (Texts{"libfirst.so", "libsecond.so", "libfirst.so", "libsecond.so"}));
}

}  // namespace
}  // namespace dmx::test
