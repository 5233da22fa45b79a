#include "tools/dmxnode/node_status.h"

#include <cstdio>

namespace dmx::node {

std::string StatusLine(const NodeStatus& status) {
  std::string line = status.sender.empty() ? "no frame yet" : "from " + status.sender;
  if (!status.nodeName.empty()) line += " (" + status.nodeName + ")";
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", status.framesPerSecond);
  line += ", " + std::to_string(status.frames) + " frames (" + rate + "/s)";
  line += ", " + std::to_string(status.malformed) + " malformed";
  if (status.ignored > 0) line += ", " + std::to_string(status.ignored) + " ignored";
  line += status.olaConnected ? ", OLA connected" : ", OLA not connected";
  line += ", universe " + std::to_string(status.universe);
  if (status.universeRefused) line += " refused by OLA";
  return line;
}

}  // namespace dmx::node
