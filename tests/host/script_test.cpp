// The directives of dmxhost's script language: what they take, the errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/script.h"

namespace dmx::test {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Feeds single script lines to the parser and checks the statement that comes out, or that a
// ScriptError is thrown. Accepted @dialog lines run as one parameterized test over a table of
// these cases, while the refusals and the @until lines loop over tables of their own. An expected
// hold time left out is 0, so a line without hold and one with "hold 0" must read the same.
struct DialogCase {
  const char* name;
  const char* line;
  Values values;
  std::uint32_t holdMs = 0;
};

class DialogLineTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogLineTest, Parses) {
  std::istringstream input(GetParam().line);
  const std::vector<host::ParsedLine> lines = host::ParseScript(input);
  ASSERT_EQ(lines.size(), 1u);
  const auto* dialog = std::get_if<host::DialogStatement>(&lines[0].statement);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->values, GetParam().values);
  EXPECT_EQ(dialog->holdMs, GetParam().holdMs);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DialogLineTest,
    ::testing::Values(
        DialogCase{"Unedited", "@dialog close", {}},
        DialogCase{"TextAndOption",
                   "@dialog optType=5 txtAdress=\"&H 378\" close",
                   {{"optType", "5"}, {"txtAdress", "&H 378"}}},
        DialogCase{
            "Held", "@dialog hold 500 txtIP=\"10.0.0.5\" close", {{"txtIP", "10.0.0.5"}}, 500},
        DialogCase{"HeldUnedited", "@dialog hold 0 close", {}, 0},
        // A control may be called hold; only the word before the values without "=" holds.
        DialogCase{"ControlNamedHold", "@dialog hold=1 close", {{"hold", "1"}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DialogLineTest, RefusesWhatItCannotRead) {
  for (const char* line :
       {"@dialog hold close", "@dialog hold -1 close", "@dialog hold x close",
        "@dialog txtIP=\"a\"", "@dialog txtIP=\"a\" hold 5 close", "@dialog close now"}) {
    std::istringstream input(line);
    EXPECT_THROW(host::ParseScript(input), host::ScriptError) << line;
  }
}

TEST(UntilLineTest, TakesATextAndAnOptionalDeadline) {
  const struct {
    const char* line;
    const char* text;
    std::uint32_t deadlineMs;
  } cases[] = {
      {"@until DMXSEND", "DMXSEND", 5000},
      {"@until \"in 0x123\" 300", "in 0x123", 300},
      {"@until \"say \\\"hi\\\"\"", "say \"hi\"", 5000},
  };
  for (const auto& c : cases) {
    std::istringstream input(c.line);
    const std::vector<host::ParsedLine> lines = host::ParseScript(input);
    ASSERT_EQ(lines.size(), 1u);
    const auto* until = std::get_if<host::UntilStatement>(&lines[0].statement);
    ASSERT_NE(until, nullptr) << c.line;
    EXPECT_EQ(until->text, c.text);
    EXPECT_EQ(until->deadlineMs, c.deadlineMs);
  }
  for (const char* line : {"@until", "@until \"\"", "@until x -1", "@until x 5 6", "@until \"x"}) {
    std::istringstream input(line);
    EXPECT_THROW(host::ParseScript(input), host::ScriptError) << line;
  }
}

TEST(WordsLineTest, SayExplainAndQuietTakeWhatTheyPrint) {
  std::istringstream input(
      "@say \"  Two  spaces \\\"kept\\\" \"\n"
      "@say \"\"\n"
      "@explain 48 \"No library\"\n"
      "@explain any \"Something failed\"\n"
      "@quiet on\n"
      "@quiet off\n");
  const std::vector<host::ParsedLine> lines = host::ParseScript(input);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::get<host::SayStatement>(lines[0].statement).text, "  Two  spaces \"kept\" ");
  EXPECT_EQ(std::get<host::SayStatement>(lines[1].statement).text, "");
  const auto& dll = std::get<host::ExplainStatement>(lines[2].statement);
  EXPECT_EQ(dll.errorNumber, 48);
  EXPECT_EQ(dll.text, "No library");
  EXPECT_EQ(std::get<host::ExplainStatement>(lines[3].statement).errorNumber, 0);
  EXPECT_TRUE(std::get<host::QuietStatement>(lines[4].statement).quiet);
  EXPECT_FALSE(std::get<host::QuietStatement>(lines[5].statement).quiet);

  for (const char* line : {"@say", "@say words", "@say \"a\" \"b\"", "@explain \"text\"",
                           "@explain 48", "@explain 0 \"text\"", "@explain x \"text\"",
                           "@explain 48 \"a\" more", "@quiet", "@quiet yes", "@quiet on off"}) {
    std::istringstream refused(line);
    EXPECT_THROW(host::ParseScript(refused), host::ScriptError) << line;
  }
}

}  // namespace
}  // namespace dmx::test
