#include "tools/dmxmon/live_view.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace dmx::dmxmon {
namespace {

constexpr std::size_t kLabelWidth = 4;  // "512:"
constexpr std::size_t kHeaderLines = 3;
constexpr std::size_t kGapLines = 1;  // between the grid and the problems: the keys

constexpr const char* kClearLine = "\x1b[K";
constexpr const char* kReset = "\x1b[0m";

const char* StyleCode(Style style) {
  switch (style) {
    case Style::kChanged:
      return "\x1b[7m";
    case Style::kZero:
      return "\x1b[2m";
    case Style::kLit:
      return "\x1b[1m";
    default:
      return "";
  }
}

// Includes the space before the number, so it has to match what Cell writes plus that one space.
std::size_t CellWidth(LevelFormat format) {
  return format == LevelFormat::kHex ? 3 : 4;  // " FF", " 255", " 100"
}

const char* FormatName(LevelFormat format) {
  switch (format) {
    case LevelFormat::kPercent:
      return "percent";
    case LevelFormat::kHex:
      return "hexadecimal";
    default:
      return "decimal";
  }
}

std::string Cell(std::uint8_t level, LevelFormat format) {
  char text[8];
  switch (format) {
    case LevelFormat::kPercent:
      // Adding 127 before the division rounds to the nearest percent: level 2 gives 327 / 255 = 1,
      // level 1 gives 227 / 255 = 0, and 255 gives 100.
      std::snprintf(text, sizeof text, "%3u", (level * 100u + 127u) / 255u);
      break;
    case LevelFormat::kHex:
      std::snprintf(text, sizeof text, "%02X", level);
      break;
    default:
      std::snprintf(text, sizeof text, "%3u", level);
      break;
  }
  return text;
}

// One line of the view, cut to the width (`line` holds no escape sequences).
std::string Fit(std::string line, std::size_t columns) {
  if (line.size() > columns) line.resize(columns);
  return line;
}

std::size_t GridRowCount(std::size_t perRow) {
  return (tools::kChannelCount + perRow - 1) / perRow;
}

}  // namespace

std::size_t GridLayout::LastChannel() const {
  return std::min(tools::kChannelCount, (firstRow + rows) * perRow);
}

// On 80 columns and 24 rows in decimal, (80 - 4) / 4 = 19 cells fit, cut to 16 a row. The header
// and gap take 4 lines and the problems 4, which leaves 16 grid rows of the 32 needed for 512
// channels, so firstRow can be 16 at most.
GridLayout FitGrid(TerminalSize size, LevelFormat format, std::size_t firstRow) {
  GridLayout layout{};
  const std::size_t fit =
      size.columns > kLabelWidth ? (size.columns - kLabelWidth) / CellWidth(format) : 0;
  layout.perRow = fit >= 8 ? std::min<std::size_t>(fit / 8 * 8, 32) : std::max<std::size_t>(fit, 1);
  // The problems give up lines before the grid goes below one row.
  const std::size_t around = kHeaderLines + kGapLines;
  // The sizes are unsigned, so each subtraction is guarded by a comparison. With 7 terminal rows,
  // spare is 2: two problem lines and one grid row.
  const std::size_t spare = size.rows > around + 1 ? size.rows - around - 1 : 0;
  layout.problems = std::clamp<std::size_t>(spare, 1, kLiveViewProblems);
  layout.rows = size.rows > around + layout.problems ? size.rows - around - layout.problems : 1;
  const std::size_t total = GridRowCount(layout.perRow);
  layout.rows = std::min(layout.rows, total);
  // rows was capped at total just above, so the subtraction cannot wrap.
  layout.firstRow = std::min(firstRow, total - layout.rows);
  return layout;
}

std::vector<std::string> WrapWords(const std::string& text, std::size_t columns) {
  const std::string indent(columns > 2 ? 2 : 0, ' ');
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (!word.empty()) {
      std::string& line = lines.back();
      const bool bare = line.size() == (lines.size() == 1 ? 0 : indent.size());
      if (line.size() + word.size() + (bare ? 0 : 1) <= columns) {
        line += (bare ? "" : " ") + word;
        break;
      }
      if (bare) {
        // Longer than a whole line: broken where the line ends.
        const std::size_t take = columns > line.size() ? columns - line.size() : 1;
        line += word.substr(0, take);
        word.erase(0, take);
        if (word.empty()) break;
      }
      lines.push_back(indent);
    }
  }
  return lines;
}

ComposedView ComposeLiveView(const LiveViewContent& content, TerminalSize size, LevelFormat format,
                             std::size_t firstRow) {
  const GridLayout layout = FitGrid(size, format, firstRow);
  const std::size_t columns = size.columns;
  ComposedView view;
  auto& lines = view.lines;
  const auto plain = [&](const std::string& text) {
    lines.push_back({StyledText{Fit(text, columns), Style::kPlain}});
  };
  plain("dmxmon  listening on " + content.listening + "  frames " + std::to_string(content.frames) +
        "  malformed " + std::to_string(content.malformed));
  plain(content.sender.empty() ? "waiting for frames" : "latest frame from " + content.sender);
  plain("channels " + std::to_string(layout.FirstChannel()) + "-" +
        std::to_string(layout.LastChannel()) + " of " + std::to_string(tools::kChannelCount) +
        ", levels " + FormatName(format));

  for (std::size_t row = layout.firstRow; row < layout.firstRow + layout.rows; ++row) {
    const std::size_t first = row * layout.perRow;
    char label[8];
    std::snprintf(label, sizeof label, "%3zu:", first + 1);
    ViewLine line = {StyledText{label, Style::kPlain}};
    // A style is switched only where it changes: a redraw stays a few kilobytes.
    for (std::size_t i = first; i < first + layout.perRow && i < tools::kChannelCount; ++i) {
      const std::uint8_t level = content.levels[i];
      const Style style = level != content.shown[i] ? Style::kChanged
                          : level == 0              ? Style::kZero
                                                    : Style::kLit;
      if (line.back().style == style) {
        line.back().text += ' ';
      } else {
        line.back().text += ' ';
        line.push_back({"", style});
      }
      line.back().text += Cell(level, format);
    }
    lines.push_back(std::move(line));
  }
  // The keys and the problems keep their lines at the bottom even when the whole grid fits
  // above them.
  while (lines.size() + kGapLines + layout.problems < size.rows) lines.emplace_back();
  const bool all = layout.rows == GridRowCount(layout.perRow);
  plain(all ? "d/p/h: levels  q or Ctrl-C: quit"
            : "PgUp/PgDn/arrows: scroll  d/p/h: levels  q or Ctrl-C: quit");

  // The newest problems that fit, each whole and wrapped at blanks, oldest first; a newest one
  // longer than the lines kept for them shows its beginning.
  std::vector<std::string> shown;
  for (auto problem = content.problems.rbegin(); problem != content.problems.rend(); ++problem) {
    std::vector<std::string> wrapped = WrapWords(*problem, columns);
    const std::size_t room = layout.problems - shown.size();
    if (wrapped.size() > room) {
      view.problemsWhole = false;
      if (!shown.empty()) break;
      wrapped.resize(room);
      std::string& last = wrapped.back();
      while (last.size() + 4 > columns && last.find(' ', 2) != std::string::npos) {
        last.erase(last.find_last_of(' '));
      }
      last = Fit(last + " ...", columns);
    }
    shown.insert(shown.begin(), wrapped.begin(), wrapped.end());
    if (wrapped.size() == room) {
      if (std::next(problem) != content.problems.rend()) view.problemsWhole = false;
      break;
    }
  }
  for (std::size_t i = 0; i < layout.problems; ++i) plain(i < shown.size() ? shown[i] : "");
  lines.resize(std::min(lines.size(), std::max<std::size_t>(size.rows, 1)));
  return view;
}

std::string RenderAnsi(const ComposedView& composed) {
  // Each line cleared before it is written, so a line that fills the width keeps its last
  // character; no line feed after the last line the terminal has.
  std::string view = "\x1b[H";
  for (std::size_t i = 0; i < composed.lines.size(); ++i) {
    view += kClearLine;
    Style current = Style::kPlain;
    for (const StyledText& piece : composed.lines[i]) {
      if (piece.style != current) {
        view += kReset;
        if (piece.style != Style::kPlain) view += StyleCode(piece.style);
        current = piece.style;
      }
      view += piece.text;
    }
    if (current != Style::kPlain) view += kReset;
    if (i + 1 < composed.lines.size()) view += '\n';
  }
  view += "\x1b[J";
  return view;
}

std::string RenderLiveView(const LiveViewContent& content, TerminalSize size, LevelFormat format,
                           std::size_t firstRow) {
  return RenderAnsi(ComposeLiveView(content, size, format, firstRow));
}

std::vector<ViewKey> TakeKeys(std::string& input) {
  static const struct {
    const char* bytes;
    ViewKey key;
  } kSequences[] = {
      {"\x1b[A", ViewKey::kLineUp},   {"\x1bOA", ViewKey::kLineUp},
      {"\x1b[B", ViewKey::kLineDown}, {"\x1bOB", ViewKey::kLineDown},
      {"\x1b[5~", ViewKey::kPageUp},  {"\x1b[6~", ViewKey::kPageDown},
      {"\x1b[H", ViewKey::kHome},     {"\x1bOH", ViewKey::kHome},
      {"\x1b[1~", ViewKey::kHome},    {"\x1b[F", ViewKey::kEnd},
      {"\x1bOF", ViewKey::kEnd},      {"\x1b[4~", ViewKey::kEnd},
      {" ", ViewKey::kPageDown},      {"d", ViewKey::kDecimal},
      {"p", ViewKey::kPercent},       {"h", ViewKey::kHex},
      {"q", ViewKey::kQuit},          {"Q", ViewKey::kQuit},
  };
  std::vector<ViewKey> keys;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::string_view rest = std::string_view(input).substr(at);
    bool matched = false;
    bool cut = false;
    for (const auto& sequence : kSequences) {
      const std::string_view bytes = sequence.bytes;
      if (rest.starts_with(bytes)) {
        keys.push_back(sequence.key);
        at += bytes.size();
        matched = true;
        break;
      }
      if (bytes.starts_with(rest)) cut = true;
    }
    if (matched) continue;
    if (cut) break;  // the rest of the sequence comes with the next read
    if (rest.front() == '\x1b' && rest.size() > 1 && (rest[1] == '[' || rest[1] == 'O')) {
      // An unknown sequence: skipped up to its final byte.
      std::size_t end = 2;
      while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7E)) ++end;
      if (end >= rest.size()) break;
      at += end + 1;
      continue;
    }
    ++at;
  }
  input.erase(0, at);
  return keys;
}

// Upward moves stop at row 0 here, since the row is unsigned. Downward moves are not limited: kEnd
// returns the row count itself, one past the last row, and FitGrid pulls it back to the last full
// page.
std::size_t ScrolledRow(const GridLayout& layout, ViewKey key) {
  const std::size_t row = layout.firstRow;
  switch (key) {
    case ViewKey::kLineUp:
      return row > 0 ? row - 1 : 0;
    case ViewKey::kLineDown:
      return row + 1;
    case ViewKey::kPageUp:
      return row > layout.rows ? row - layout.rows : 0;
    case ViewKey::kPageDown:
      return row + layout.rows;
    case ViewKey::kHome:
      return 0;
    case ViewKey::kEnd:
      return GridRowCount(layout.perRow);
    default:
      return row;
  }
}

}  // namespace dmx::dmxmon
