// The live view on a terminal: a status header, the 512 levels as a grid of hexadecimal cells
// fitted to the terminal's width, and the latest malformed datagrams. Drawn over the previous
// view in place (cursor home, each line cleared to its end).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "tools/common/frame_check.h"

namespace dmx::mon {

struct LiveViewContent {
  std::string listening;  // the local address and port
  std::string sender;     // of the latest frame; empty before the first
  std::uint64_t frames = 0;
  std::uint64_t malformed = 0;
  Levels levels{};
  Levels shown{};                    // the levels of the previous drawing; changes stand out
  std::deque<std::string> problems;  // latest malformed-datagram lines, oldest first
};

inline constexpr std::size_t kLiveViewProblems = 4;

// Channels per grid row for a terminal this wide: a multiple of 8 from 8 to 32.
std::size_t GridColumns(std::size_t terminalColumns);

std::string RenderLiveView(const LiveViewContent& content, std::size_t terminalColumns);

}  // namespace dmx::mon
