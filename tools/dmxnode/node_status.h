// The node's state in one line: on a terminal it is redrawn in place, in a log it is written now
// and then.
#pragma once

#include <cstdint>
#include <string>

namespace dmx::dmxnode {

struct NodeStatus {
  std::string sender;    // of the latest frame; empty before the first
  std::string nodeName;  // from the latest poll reply; empty without one
  double framesPerSecond = 0;
  std::uint64_t frames = 0;
  std::uint64_t malformed = 0;
  std::uint64_t ignored = 0;
  bool olaConnected = false;
  bool universeRefused = false;
  std::uint32_t universe = 1;
};

// "universe 1: OLA connected; from 127.0.0.1:40123 (Pultavion), 5210 frames (231.0/s),
// 0 malformed"; ignored datagrams are mentioned only when there were any.
std::string StatusLine(const NodeStatus& status);

}  // namespace dmx::dmxnode
