// The live view on a terminal: a status header, the levels as a grid fitted to the terminal,
// the keys, and the latest malformed datagrams. The header stays on the top lines and the
// problems on the bottom lines whatever the size; the grid gets the lines between and shows as
// many rows of channels as fit, from a first row the user scrolls to. The view is composed as
// lines of styled text, which each system's screen draws in its own way; on a terminal it is
// drawn over the previous view in place (cursor home, each line cleared before it is written,
// never a line feed after the last line, so the terminal does not scroll).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/common/frame_check.h"

namespace dmx::dmxmon {

struct LiveViewContent {
  std::string listening;  // the local address and port
  std::string sender;     // of the latest frame; empty before the first
  std::uint64_t frames = 0;
  std::uint64_t malformed = 0;
  tools::Levels levels{};
  tools::Levels shown{};             // the levels of the previous drawing; changes stand out
  std::deque<std::string> problems;  // latest malformed-datagram lines, oldest first
};

inline constexpr std::size_t kLiveViewProblems = 4;

// How a level is written: 0-255, 0-100 (percent, rounded) or 00-FF.
enum class LevelFormat { kDecimal, kPercent, kHex };

struct TerminalSize {
  std::size_t rows = 24;
  std::size_t columns = 80;
};

// Where the grid goes for a terminal of this size.
struct GridLayout {
  std::size_t perRow;    // channels per grid row: a multiple of 8 up to 32 (fewer only where
                         // not even 8 fit)
  std::size_t rows;      // grid rows that fit, at least 1
  std::size_t firstRow;  // the first row shown, 0-based, so that the last page is full
  std::size_t problems;  // lines kept for malformed datagrams at the bottom
  std::size_t FirstChannel() const { return firstRow * perRow + 1; }
  std::size_t LastChannel() const;
};

// `firstRow` as asked by scrolling; the layout moves it back where it would leave the end of the
// universe above the bottom of the grid.
GridLayout FitGrid(TerminalSize size, LevelFormat format, std::size_t firstRow);

// How a piece of a line is shown: a level that changed since the last drawing stands out
// (inverted), a level 0 is dim, any other level bright.
enum class Style { kPlain, kChanged, kZero, kLit };

struct StyledText {
  std::string text;  // plain text, no escape sequences
  Style style = Style::kPlain;
};

using ViewLine = std::vector<StyledText>;

struct ComposedView {
  std::vector<ViewLine> lines;  // as many as the terminal has rows, none wider than it
  // Whether each kept problem is shown whole; if not, they are worth showing in full once the
  // view ends.
  bool problemsWhole = true;
};

ComposedView ComposeLiveView(const LiveViewContent& content, TerminalSize size, LevelFormat format,
                             std::size_t firstRow);

// The composed view as a terminal draws it in place.
std::string RenderLiveView(const LiveViewContent& content, TerminalSize size, LevelFormat format,
                           std::size_t firstRow);
std::string RenderAnsi(const ComposedView& view);

// `text` broken into lines of at most `columns` characters at blanks (a word longer than a line
// is broken where the line ends), the lines after the first indented by two blanks.
std::vector<std::string> WrapWords(const std::string& text, std::size_t columns);

// What a key pressed in the live view asks for.
enum class ViewKey {
  kNone,
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kDecimal,
  kPercent,
  kHex,
  kQuit
};

// The keys in `input` as the terminal sends them (arrows, PageUp/PageDown, Home/End, space,
// d, p, h, q), in order; bytes of nothing known are skipped. An escape sequence cut at the end of
// `input` is left in it for the next read.
std::vector<ViewKey> TakeKeys(std::string& input);

// The first row after `key` on a grid laid out as `layout` (before it is fitted again).
std::size_t ScrolledRow(const GridLayout& layout, ViewKey key);

}  // namespace dmx::dmxmon
