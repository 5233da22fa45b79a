#include "tools/dmxmon/live_view.h"

#include <algorithm>
#include <cstdio>

namespace dmx::mon {
namespace {

constexpr std::size_t kLabelWidth = 4;  // "512:"
constexpr std::size_t kCellWidth = 3;   // " FF"

constexpr const char* kEndLine = "\x1b[K\n";
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kChanged = "\x1b[7m";
constexpr const char* kZero = "\x1b[2m";
constexpr const char* kLit = "\x1b[1m";

void AddLine(std::string& view, std::string line, std::size_t columns) {
  if (line.size() > columns) line.resize(columns);
  view += line;
  view += kEndLine;
}

}  // namespace

std::size_t GridColumns(std::size_t terminalColumns) {
  std::size_t fit =
      terminalColumns > kLabelWidth ? (terminalColumns - kLabelWidth) / kCellWidth : 0;
  return std::clamp<std::size_t>(fit / 8 * 8, 8, 32);
}

std::string RenderLiveView(const LiveViewContent& content, std::size_t terminalColumns) {
  std::string view = "\x1b[H";
  AddLine(view,
          "dmxmon  listening on " + content.listening + "  frames " +
              std::to_string(content.frames) + "  malformed " + std::to_string(content.malformed),
          terminalColumns);
  AddLine(view,
          content.sender.empty() ? "waiting for frames" : "latest frame from " + content.sender,
          terminalColumns);
  AddLine(view, "", terminalColumns);

  const std::size_t perRow = GridColumns(terminalColumns);
  for (std::size_t first = 0; first < kChannelCount; first += perRow) {
    char label[8];
    std::snprintf(label, sizeof label, "%3zu:", first + 1);
    view += label;
    // A style is switched only where it changes: a redraw stays a few kilobytes.
    const char* current = nullptr;
    for (std::size_t i = first; i < first + perRow && i < kChannelCount; ++i) {
      const std::uint8_t level = content.levels[i];
      const char* style = level != content.shown[i] ? kChanged : level == 0 ? kZero : kLit;
      if (style != current) {
        view += kReset;
        view += ' ';
        view += style;
        current = style;
      } else {
        view += ' ';
      }
      char cell[4];
      std::snprintf(cell, sizeof cell, "%02X", level);
      view += cell;
    }
    view += kReset;
    view += kEndLine;
  }

  if (!content.problems.empty()) {
    AddLine(view, "", terminalColumns);
    for (const auto& problem : content.problems) AddLine(view, problem, terminalColumns);
  }
  view += "\x1b[J";
  return view;
}

}  // namespace dmx::mon
