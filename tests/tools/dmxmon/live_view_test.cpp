// The live view fits the terminal: the header on top, the problems at the bottom, the grid
// between with the channels it says it shows, scrolled by keys.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tools/dmxmon/live_view.h"

namespace dmx::mon {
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

// Channel 1 is levels[0], and the cast wraps after 255, so channel 257 has level 0 again. Each
// problem is 313 characters long, more than the widest terminal tested here (300 columns), so it
// has to be cut everywhere.
LiveViewContent Content() {
  LiveViewContent content;
  content.listening = "127.0.0.1:3333";
  content.sender = "127.0.0.1:40000";
  content.frames = 12;
  content.malformed = 5;
  for (std::size_t i = 0; i < kChannelCount; ++i) content.levels[i] = static_cast<std::uint8_t>(i);
  for (int i = 1; i <= 5; ++i) {
    content.problems.push_back("malformed " + std::to_string(i) + ": " + std::string(300, 'x'));
  }
  return content;
}

// The level of each channel the grid lines show, read back in the format they are written.
std::map<std::size_t, unsigned> GridCells(const std::vector<std::string>& lines,
                                          LevelFormat format) {
  std::map<std::size_t, unsigned> cells;
  // The whole line must match, which keeps the header and the problems out. The number before the
  // colon is the channel of the first value, and the values after it belong to the channels that
  // follow: "17: 16 17" gives channel 17 level 16 and channel 18 level 17.
  const std::regex row(" *([0-9]+):((?: +[0-9A-F]+)+)");
  for (const auto& line : lines) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::size_t channel = std::stoul(match[1]);
    std::istringstream values(match[2]);
    for (std::string value; values >> value; ++channel) {
      // A repeated channel has to be caught here, because the map would silently keep just the
      // later value.
      EXPECT_EQ(cells.count(channel), 0u) << "channel " << channel << " twice";
      cells[channel] =
          static_cast<unsigned>(std::stoul(value, nullptr, format == LevelFormat::kHex ? 16 : 10));
    }
  }
  return cells;
}

// This repeats the levels of Content() from the channel number. Adding 127 before dividing by 255
// rounds to the nearest percent: level 2 gives 327 / 255 = 1, and level 254 gives 25527 / 255 =
// 100.
unsigned Expected(std::size_t channel, LevelFormat format) {
  const unsigned level = (channel - 1) % 256;
  return format == LevelFormat::kPercent ? (level * 100 + 127) / 255 : level;
}

struct SizeCase {
  TerminalSize size;
  LevelFormat format;
};

class LiveViewSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The screen is compared with two independent sources: the layout FitGrid computes for the same
// size, and the channel range the view itself prints on its third line.
TEST_P(LiveViewSizeTest, HeaderAndProblemsStayInPlaceAndTheGridShowsWhatItSays) {
  const TerminalSize size = GetParam().size;
  const LevelFormat format = GetParam().format;
  const auto lines = Lines(RenderLiveView(Content(), size, format, 0));
  // The checks below index lines by the terminal's row count, so a wrong number of lines must end
  // the test here.
  ASSERT_EQ(lines.size(), size.rows);
  for (const auto& line : lines) EXPECT_LE(line.size(), size.columns) << line;
  // Expected text is cut to the terminal's width; text that already fits is left whole.
  const auto start = [&](const std::string& text) { return text.substr(0, size.columns); };
  EXPECT_EQ(lines[0], start("dmxmon  listening on 127.0.0.1:3333  frames 12  malformed 5"));
  EXPECT_EQ(lines[1], start("latest frame from 127.0.0.1:40000"));
  // The latest problems on the last lines, newest last.
  const GridLayout layout = FitGrid(size, format, 0);
  EXPECT_EQ(lines.back(), start("malformed 5: " + std::string(300, 'x')));
  // With problems 1 to 5 and p lines for them, the first one shown is 6 - p: three lines start at
  // "malformed 3:". The layout must give the problems at least one line, or the index would lie
  // past the end.
  EXPECT_EQ(lines[size.rows - layout.problems].rfind(
                "malformed " + std::to_string(6 - layout.problems) + ":", 0),
            0u);

  std::smatch shown;
  ASSERT_TRUE(std::regex_search(lines[2], shown, std::regex("^channels ([0-9]+)-([0-9]+)")))
      << lines[2];
  const auto cells = GridCells(lines, format);
  // The first and last cells are read next, which an empty map does not have.
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.begin()->first, std::stoul(shown[1]));
  EXPECT_EQ(cells.rbegin()->first, std::stoul(shown[2]));
  // The keys are distinct, so the right first, last and count together prove that no channel in
  // between is left out.
  EXPECT_EQ(cells.size(), std::stoul(shown[2]) - std::stoul(shown[1]) + 1);
  for (auto [channel, level] : cells) EXPECT_EQ(level, Expected(channel, format)) << channel;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LiveViewSizeTest,
                         ::testing::Values(SizeCase{{24, 80}, LevelFormat::kDecimal},
                                           SizeCase{{24, 80}, LevelFormat::kPercent},
                                           SizeCase{{24, 80}, LevelFormat::kHex},
                                           SizeCase{{50, 132}, LevelFormat::kDecimal},
                                           SizeCase{{60, 300}, LevelFormat::kHex},
                                           SizeCase{{10, 40}, LevelFormat::kDecimal},
                                           SizeCase{{6, 20}, LevelFormat::kDecimal}));

// Below six rows the number of lines must still match the terminal exactly, and the header keeps
// the first line, cut here to 28 characters.
TEST(LiveViewTest, ATinyTerminalGetsNoMoreLinesThanItHas) {
  for (std::size_t rows = 1; rows < 6; ++rows) {
    const auto lines = Lines(RenderLiveView(Content(), {rows, 28}, LevelFormat::kHex, 0));
    EXPECT_EQ(lines.size(), rows);
    EXPECT_EQ(lines[0], "dmxmon  listening on 127.0.0");
  }
}

TEST(LiveViewTest, ALargeTerminalShowsAllChannelsAndTheProblemsStayAtTheBottom) {
  LiveViewContent content = Content();
  // Resizing keeps the first problem, "malformed 1", and drops the other four.
  content.problems.resize(1);
  const auto lines = Lines(RenderLiveView(content, {60, 140}, LevelFormat::kDecimal, 0));
  EXPECT_EQ(GridCells(lines, LevelFormat::kDecimal).size(), kChannelCount);
  EXPECT_EQ(lines[2].rfind("channels 1-512 of 512", 0), 0u) << lines[2];
  // The space for problems keeps its full height even with one problem in it. That problem takes
  // the first line of the space and the lines below are blank, so the last line of the screen is
  // empty.
  EXPECT_EQ(lines[60 - kLiveViewProblems].rfind("malformed 1:", 0), 0u);
  EXPECT_EQ(lines.back(), "");
}

TEST(LiveViewTest, PagingDownReachesEveryChannelAndEndShowsTheLast) {
  const TerminalSize size{24, 80};
  std::set<std::size_t> seen;
  std::size_t row = 0;
  // Ten pages are more than enough at this size. Pages may overlap and the last one may come up
  // repeatedly, since the set counts each channel once.
  for (int page = 0; page < 10; ++page) {
    for (const auto& [channel, level] :
         GridCells(Lines(RenderLiveView(Content(), size, LevelFormat::kDecimal, row)),
                   LevelFormat::kDecimal)) {
      seen.insert(channel);
    }
    // The new row is worked out from the layout now on screen, then goes into the next render and
    // the next FitGrid, the same cycle a key press needs.
    row = ScrolledRow(FitGrid(size, LevelFormat::kDecimal, row), ViewKey::kPageDown);
  }
  EXPECT_EQ(seen.size(), kChannelCount);
  // The row that kEnd gives is laid out again, because the last channel shown is known from a
  // layout and not from the row alone.
  const GridLayout end =
      FitGrid(size, LevelFormat::kDecimal,
              ScrolledRow(FitGrid(size, LevelFormat::kDecimal, 0), ViewKey::kEnd));
  EXPECT_EQ(end.LastChannel(), kChannelCount);
  EXPECT_EQ(ScrolledRow(end, ViewKey::kHome), 0u);
  // Moving up from the top stays at row 0; the row is unsigned and must not wrap below it.
  EXPECT_EQ(ScrolledRow(FitGrid(size, LevelFormat::kDecimal, 0), ViewKey::kLineUp), 0u);
  EXPECT_EQ(ScrolledRow(FitGrid(size, LevelFormat::kDecimal, 0), ViewKey::kPageUp), 0u);
}

// Arrow keys come in two forms, ESC [ and ESC O, and both are read. Keys are returned in the order
// typed, several from one read.
TEST(LiveViewTest, KeysAreReadAsTheTerminalSendsThem) {
  const struct {
    std::string input;
    std::vector<ViewKey> keys;
    std::string left;
  } cases[] = {
      {"\x1b[6~\x1b[5~", {ViewKey::kPageDown, ViewKey::kPageUp}, ""},
      {"\x1b[A\x1bOB \x1b[H\x1b[4~",
       {ViewKey::kLineUp, ViewKey::kLineDown, ViewKey::kPageDown, ViewKey::kHome, ViewKey::kEnd},
       ""},
      {"dph", {ViewKey::kDecimal, ViewKey::kPercent, ViewKey::kHex}, ""},
      {"zq\x1b[2~p", {ViewKey::kPercent}, ""},     // unknown keys and sequences are skipped
      {"d\x1b[6", {ViewKey::kDecimal}, "\x1b[6"},  // the rest comes with the next read
  };
  for (const auto& c : cases) {
    // TakeKeys removes what it has used from its argument, so it works on a copy and the remainder
    // can be compared afterwards.
    std::string input = c.input;
    EXPECT_EQ(TakeKeys(input), c.keys) << c.input;
    EXPECT_EQ(input, c.left);
  }
}

}  // namespace
}  // namespace dmx::mon
