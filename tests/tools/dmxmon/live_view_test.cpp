// The live view fits the terminal: the header on top, the keys and the problems at the bottom,
// the grid between with the channels it says it shows, scrolled by keys; problems wrapped at
// blanks, never cut in a word.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tools/dmxmon/live_view.h"

namespace dmx::test {
namespace {

// Only sequences of ESC, "[", parameters and one closing letter are removed, so "\x1b[1mA" becomes
// "A". Any other control byte stays and counts towards a line's length.
std::string WithoutEscapes(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
}

// The view's lines as the terminal shows them; the last one has no line feed after it, which
// would scroll the first line away.
std::vector<std::string> Lines(const std::string& view) {
  // The view must not be empty, as back() needs a character to read.
  EXPECT_NE(view.back(), '\n');
  // Starting with one empty line makes n line feeds give n + 1 lines: "a\nb" is two, and a line
  // feed at the end would add an empty third.
  std::vector<std::string> lines(1);
  for (char c : WithoutEscapes(view)) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

std::string Problem(int i) {
  return "malformed from 127.0.0.1:4000" + std::to_string(i) + ": length " + std::to_string(i) +
         ", expected 521";
}

constexpr const char* kScrollKeys = "PgUp/PgDn/arrows: scroll  d/p/h: levels  q or Ctrl-C: quit";

// The problems of the view's last lines, each joined from the lines it was wrapped into.
std::vector<std::string> ShownProblems(const std::vector<std::string>& lines, std::size_t area) {
  std::vector<std::string> problems;
  for (std::size_t i = lines.size() - area; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (lines[i].rfind("  ", 0) == 0 && !problems.empty()) {
      problems.back() += " " + lines[i].substr(2);
    } else {
      problems.push_back(lines[i]);
    }
  }
  return problems;
}

dmxmon::LiveViewContent Content() {
  dmxmon::LiveViewContent content;
  content.listening = "127.0.0.1:3333";
  content.sender = "127.0.0.1:40000";
  content.frames = 12;
  content.malformed = 5;
  for (std::size_t i = 0; i < tools::kChannelCount; ++i)
    content.levels[i] = static_cast<std::uint8_t>(i);
  for (int i = 1; i <= 5; ++i) content.problems.push_back(Problem(i));
  return content;
}

// The level of each channel the grid lines show, read back in the format they are written.
std::map<std::size_t, unsigned> GridCells(const std::vector<std::string>& lines,
                                          dmxmon::LevelFormat format) {
  std::map<std::size_t, unsigned> cells;
  const std::regex row(" *([0-9]+):((?: +[0-9A-F]+)+)");
  for (const auto& line : lines) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::size_t channel = std::stoul(match[1]);
    std::istringstream values(match[2]);
    for (std::string value; values >> value; ++channel) {
      EXPECT_EQ(cells.count(channel), 0u) << "channel " << channel << " twice";
      cells[channel] = static_cast<unsigned>(
          std::stoul(value, nullptr, format == dmxmon::LevelFormat::kHex ? 16 : 10));
    }
  }
  return cells;
}

unsigned Expected(std::size_t channel, dmxmon::LevelFormat format) {
  const unsigned level = (channel - 1) % 256;
  return format == dmxmon::LevelFormat::kPercent ? (level * 100 + 127) / 255 : level;
}

struct SizeCase {
  dmxmon::TerminalSize size;
  dmxmon::LevelFormat format;
};

class LiveViewSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LiveViewSizeTest, HeaderAndProblemsStayInPlaceAndTheGridShowsWhatItSays) {
  const dmxmon::TerminalSize size = GetParam().size;
  const dmxmon::LevelFormat format = GetParam().format;
  const auto lines = Lines(dmxmon::RenderLiveView(Content(), size, format, 0));
  ASSERT_EQ(lines.size(), size.rows);
  for (const auto& line : lines) EXPECT_LE(line.size(), size.columns) << line;
  const auto start = [&](const std::string& text) { return text.substr(0, size.columns); };
  EXPECT_EQ(lines[0], start("dmxmon  listening on 127.0.0.1:3333  frames 12  malformed 5"));
  EXPECT_EQ(lines[1], start("latest frame from 127.0.0.1:40000"));
  // The keys right above the problems; the latest problems on the last lines, newest last, each
  // whole where the lines kept for them allow.
  const dmxmon::GridLayout layout = dmxmon::FitGrid(size, format, 0);
  if (size.rows > layout.problems) {
    EXPECT_EQ(lines[size.rows - layout.problems - 1].rfind(start("d/p/h: levels"), 0) == 0 ||
                  lines[size.rows - layout.problems - 1] == start(kScrollKeys),
              true)
        << lines[size.rows - layout.problems - 1];
  }
  const auto problems = ShownProblems(lines, layout.problems);
  ASSERT_FALSE(problems.empty());
  if (size.columns >= 40) {
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(problems[i], Problem(static_cast<int>(6 - problems.size() + i)));
    }
  }

  std::smatch shown;
  ASSERT_TRUE(std::regex_search(lines[2], shown, std::regex("^channels ([0-9]+)-([0-9]+)")))
      << lines[2];
  const auto cells = GridCells(lines, format);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.begin()->first, std::stoul(shown[1]));
  EXPECT_EQ(cells.rbegin()->first, std::stoul(shown[2]));
  EXPECT_EQ(cells.size(), std::stoul(shown[2]) - std::stoul(shown[1]) + 1);
  for (auto [channel, level] : cells) EXPECT_EQ(level, Expected(channel, format)) << channel;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LiveViewSizeTest,
                         ::testing::Values(SizeCase{{24, 80}, dmxmon::LevelFormat::kDecimal},
                                           SizeCase{{24, 80}, dmxmon::LevelFormat::kPercent},
                                           SizeCase{{24, 80}, dmxmon::LevelFormat::kHex},
                                           SizeCase{{50, 132}, dmxmon::LevelFormat::kDecimal},
                                           SizeCase{{60, 300}, dmxmon::LevelFormat::kHex},
                                           SizeCase{{10, 40}, dmxmon::LevelFormat::kDecimal},
                                           SizeCase{{6, 20}, dmxmon::LevelFormat::kDecimal}));

TEST(LiveViewTest, ATinyTerminalGetsNoMoreLinesThanItHas) {
  for (std::size_t rows = 1; rows < 6; ++rows) {
    const auto lines =
        Lines(dmxmon::RenderLiveView(Content(), {rows, 28}, dmxmon::LevelFormat::kHex, 0));
    EXPECT_EQ(lines.size(), rows);
    EXPECT_EQ(lines[0], "dmxmon  listening on 127.0.0");
    for (const auto& line : lines) EXPECT_LE(line.size(), 28u) << line;
  }
}

TEST(LiveViewTest, ALargeTerminalShowsAllChannelsAndTheProblemsStayAtTheBottom) {
  dmxmon::LiveViewContent content = Content();
  content.problems.resize(1);
  const auto lines =
      Lines(dmxmon::RenderLiveView(content, {60, 140}, dmxmon::LevelFormat::kDecimal, 0));
  EXPECT_EQ(GridCells(lines, dmxmon::LevelFormat::kDecimal).size(), tools::kChannelCount);
  EXPECT_EQ(lines[2].rfind("channels 1-512 of 512", 0), 0u) << lines[2];
  EXPECT_EQ(lines[60 - dmxmon::kLiveViewProblems], Problem(1));
  EXPECT_EQ(lines[60 - dmxmon::kLiveViewProblems - 1], "d/p/h: levels  q or Ctrl-C: quit");
  EXPECT_EQ(lines.back(), "");
}

TEST(LiveViewTest, PagingDownReachesEveryChannelAndEndShowsTheLast) {
  const dmxmon::TerminalSize size{24, 80};
  std::set<std::size_t> seen;
  std::size_t row = 0;
  for (int page = 0; page < 10; ++page) {
    for (const auto& [channel, level] : GridCells(
             Lines(dmxmon::RenderLiveView(Content(), size, dmxmon::LevelFormat::kDecimal, row)),
             dmxmon::LevelFormat::kDecimal)) {
      seen.insert(channel);
    }
    row = dmxmon::ScrolledRow(dmxmon::FitGrid(size, dmxmon::LevelFormat::kDecimal, row),
                              dmxmon::ViewKey::kPageDown);
  }
  EXPECT_EQ(seen.size(), tools::kChannelCount);
  const dmxmon::GridLayout end =
      dmxmon::FitGrid(size, dmxmon::LevelFormat::kDecimal,
                      dmxmon::ScrolledRow(dmxmon::FitGrid(size, dmxmon::LevelFormat::kDecimal, 0),
                                          dmxmon::ViewKey::kEnd));
  EXPECT_EQ(end.LastChannel(), tools::kChannelCount);
  EXPECT_EQ(dmxmon::ScrolledRow(end, dmxmon::ViewKey::kHome), 0u);
  EXPECT_EQ(dmxmon::ScrolledRow(dmxmon::FitGrid(size, dmxmon::LevelFormat::kDecimal, 0),
                                dmxmon::ViewKey::kLineUp),
            0u);
  EXPECT_EQ(dmxmon::ScrolledRow(dmxmon::FitGrid(size, dmxmon::LevelFormat::kDecimal, 0),
                                dmxmon::ViewKey::kPageUp),
            0u);
}

TEST(LiveViewTest, KeysAreReadAsTheTerminalSendsThem) {
  const struct {
    std::string input;
    std::vector<dmxmon::ViewKey> keys;
    std::string left;
  } cases[] = {
      {"\x1b[6~\x1b[5~", {dmxmon::ViewKey::kPageDown, dmxmon::ViewKey::kPageUp}, ""},
      {"\x1b[A\x1bOB \x1b[H\x1b[4~",
       {dmxmon::ViewKey::kLineUp, dmxmon::ViewKey::kLineDown, dmxmon::ViewKey::kPageDown,
        dmxmon::ViewKey::kHome, dmxmon::ViewKey::kEnd},
       ""},
      {"dph", {dmxmon::ViewKey::kDecimal, dmxmon::ViewKey::kPercent, dmxmon::ViewKey::kHex}, ""},
      {"zq\x1b[2~p",
       {dmxmon::ViewKey::kQuit, dmxmon::ViewKey::kPercent},
       ""},                                                // unknown ones are skipped
      {"d\x1b[6", {dmxmon::ViewKey::kDecimal}, "\x1b[6"},  // the rest comes with the next read
  };
  for (const auto& c : cases) {
    std::string input = c.input;
    EXPECT_EQ(dmxmon::TakeKeys(input), c.keys) << c.input;
    EXPECT_EQ(input, c.left);
  }
}

TEST(LiveViewTest, At80ColumnsTheHeaderAndTheKeysAreWhole) {
  for (dmxmon::LevelFormat format :
       {dmxmon::LevelFormat::kDecimal, dmxmon::LevelFormat::kPercent, dmxmon::LevelFormat::kHex}) {
    const auto lines = Lines(dmxmon::RenderLiveView(Content(), {24, 80}, format, 0));
    EXPECT_EQ(lines[2].rfind("channels 1-", 0), 0u);
    EXPECT_EQ(lines[2].find('['), std::string::npos) << lines[2];
    EXPECT_EQ(lines[24 - dmxmon::kLiveViewProblems - 1], kScrollKeys);
  }
  const auto scrolled =
      Lines(dmxmon::RenderLiveView(Content(), {24, 80}, dmxmon::LevelFormat::kHex, 99));
  EXPECT_EQ(scrolled[2], "channels 145-512 of 512, levels hexadecimal");
}

TEST(LiveViewTest, ProblemsAreWrappedAtBlanksAndTheirWholeReasonsShown) {
  const std::string longer =
      "malformed from 127.0.0.1:40001: length 5, expected 521; tag \"ESPP\", expected \"ESDD\"; "
      "byte 4 is 0x01, expected 0x00";
  dmxmon::LiveViewContent content = Content();
  content.problems = {Problem(1), Problem(2), Problem(3), longer};
  const dmxmon::ComposedView view =
      dmxmon::ComposeLiveView(content, {24, 80}, dmxmon::LevelFormat::kDecimal, 0);
  const auto lines = Lines(dmxmon::RenderAnsi(view));
  // The oldest no longer fits beside the two lines of the newest; those shown are whole.
  EXPECT_EQ(ShownProblems(lines, dmxmon::kLiveViewProblems),
            (std::vector<std::string>{Problem(2), Problem(3), longer}));
  EXPECT_EQ(lines[22],
            "malformed from 127.0.0.1:40001: length 5, expected 521; tag \"ESPP\", expected");
  EXPECT_FALSE(view.problemsWhole);

  content.problems = {longer};
  EXPECT_TRUE(
      dmxmon::ComposeLiveView(content, {24, 80}, dmxmon::LevelFormat::kDecimal, 0).problemsWhole);

  // Longer than the lines kept for problems: its beginning, marked as cut.
  content.problems = {longer + "; " + longer + "; " + longer + "; " + longer};
  const dmxmon::ComposedView cut =
      dmxmon::ComposeLiveView(content, {24, 80}, dmxmon::LevelFormat::kDecimal, 0);
  const auto cutLines = Lines(dmxmon::RenderAnsi(cut));
  EXPECT_FALSE(cut.problemsWhole);
  EXPECT_EQ(cutLines[20].rfind("malformed from 127.0.0.1:40001: length 5", 0), 0u);
  EXPECT_EQ(cutLines[23].substr(cutLines[23].size() - 4), " ...") << cutLines[23];
  EXPECT_LE(cutLines[23].size(), 80u);
}

TEST(LiveViewTest, WordsAreWrappedAtBlanks) {
  const struct {
    std::string text;
    std::size_t columns;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {""}},
      {"one two three", 20, {"one two three"}},
      {"one two three", 7, {"one two", "  three"}},
      {"one two three", 8, {"one two", "  three"}},
      {"a bb ccc dddd", 5, {"a bb", "  ccc", "  ddd", "  d"}},  // a word longer than a line
      {"abcdefgh", 3, {"abc", "  d", "  e", "  f", "  g", "  h"}},
  };
  for (const auto& c : cases) EXPECT_EQ(dmxmon::WrapWords(c.text, c.columns), c.lines) << c.text;
}

}  // namespace
}  // namespace dmx::test
