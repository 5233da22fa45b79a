#include "tools/dmxnode/node_status.h"

#include <cstdio>

namespace dmx::dmxnode {

std::string StatusLine(const NodeStatus& status) {
  // What matters most comes first: a terminal too narrow cuts the end.
  std::string line = "universe " + std::to_string(status.universe) + ": ";
  // A refusal is told only while connected; without a connection it would be old news.
  if (!status.olaConnected) {
    line += "OLA not connected";
  } else {
    line += status.universeRefused ? "refused by OLA" : "OLA connected";
  }
  line += status.sender.empty() ? "; no sender yet" : "; from " + status.sender;
  if (!status.nodeName.empty()) line += " (" + status.nodeName + ")";
  char rate[32];
  // A rate of 230.96 reads 231.0.
  std::snprintf(rate, sizeof rate, "%.1f", status.framesPerSecond);
  line += ", " + std::to_string(status.frames) + " frames (" + rate + "/s)";
  line += ", " + std::to_string(status.malformed) + " malformed";
  if (status.ignored > 0) line += ", " + std::to_string(status.ignored) + " ignored";
  return line;
}

}  // namespace dmx::dmxnode
