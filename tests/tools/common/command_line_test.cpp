// The tools' command line over the system's getopt_long: the forms an option takes, options
// among the operands, repeated options, and what is refused; the same on Linux and Windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/common/command_line.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

constexpr tools::Option kOptions[] = {
    {"address", 'a', "ADDR", "Where to listen"},
    {"from", 0, "HOST", "A sender; repeat for more"},
    {"timeout", 't', "MS", "How long"},
};

tools::ParsedOptions Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tool listen");
  return tools::ParseOptions("tool listen", "HOST", "Summary.", "Exit status: 0.", kOptions,
                             arguments);
}

TEST(CommandLineTest, TakesEachFormOfAnOptionAmongTheOperands) {
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::vector<std::string>> values;
    std::vector<std::string> operands;
  } cases[] = {
      {{"--address", "::1", "--timeout=50"}, {{"address", {"::1"}}, {"timeout", {"50"}}}, {}},
      {{"-a", "127.0.0.1", "-t50"}, {{"address", {"127.0.0.1"}}, {"timeout", {"50"}}}, {}},
      {{"one", "--from", "x", "two", "--from=y"}, {{"from", {"x", "y"}}}, {"one", "two"}},
      // A value that looks like an option is still the value; after "--" all are operands.
      {{"--address", "--timeout", "--", "--from"}, {{"address", {"--timeout"}}}, {"--from"}},
      {{"-t", "1", "-t", "2"}, {{"timeout", {"1", "2"}}}, {}},
  };
  for (const auto& c : cases) {
    const tools::ParsedOptions parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.helpShown);
    EXPECT_EQ(parsed.values, c.values) << c.arguments.front();
    EXPECT_EQ(parsed.operands, c.operands) << c.arguments.front();
  }
  const tools::ParsedOptions repeated = Parse({"-t", "1", "-t", "2"});
  EXPECT_EQ(*repeated.Last("timeout"), "2");
  EXPECT_EQ(repeated.Last("address"), nullptr);
  EXPECT_TRUE(repeated.All("from").empty());
}

TEST(CommandLineTest, RefusesWhatItDoesNotKnowAndSaysWhat) {
  const struct {
    std::vector<std::string> arguments;
    const char* text;
  } cases[] = {
      {{"--port", "1"}, "unknown option --port"},
      {{"-x"}, "unknown option -x"},
      {{"--timeout"}, "missing value for --timeout"},
      {{"one", "-a"}, "missing value for -a"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.arguments);
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const tools::UsageError& error) {
      EXPECT_EQ(error.Text(), c.text);
    }
  }
}

TEST(CommandLineTest, HelpNamesEveryOption) {
  ::testing::internal::CaptureStdout();
  const tools::ParsedOptions parsed = Parse({"one", "--help", "--port"});
  const std::string help = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(parsed.helpShown);
  for (const char* text :
       {"tool listen [OPTION...] HOST", "Summary.", "-a, --address=ADDR", "    --from=HOST",
        "-t, --timeout=MS", "-h, --help", "Exit status: 0."}) {
    EXPECT_THAT(help, HasSubstr(text));
  }
}

TEST(CommandLineTest, NumbersAreWholeAndInRange) {
  EXPECT_EQ(tools::Number("0", "--port", 0, 65535), 0u);
  EXPECT_EQ(tools::Number("65535", "--port", 0, 65535), 65535u);
  EXPECT_EQ(tools::Number("18446744073709551615", "--count", 1, UINT64_MAX), UINT64_MAX);
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"65536", "--port: 65536 is out of range 0 to 65535"},
      {"99999999999999999999", "--port: 99999999999999999999 is out of range 0 to 65535"},
      {"-1", "--port: '-1' is not a whole number"},
      {"", "--port: '' is not a whole number"},
      {"12ms", "--port: '12ms' is not a whole number"},
      {" 1", "--port: ' 1' is not a whole number"},
  };
  for (const auto& c : refused) {
    try {
      tools::Number(c.text, "--port", 0, 65535);
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const tools::UsageError& error) {
      EXPECT_EQ(error.Text(), c.message);
    }
  }
}

}  // namespace
}  // namespace dmx::test
