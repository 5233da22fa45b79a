// dmxnode: receives the network plug-in's frames and hands each valid one's levels to a universe
// of olad, the OLA daemon on this machine, which drives the real DMX outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmx::dmxnode {

struct NodeOptions {
  std::optional<std::string> address;  // none: every IPv4 and IPv6 address
  std::uint16_t port = 3333;
  std::uint32_t universe = 1;
  std::uint16_t olaPort = 9010;
  std::vector<std::string> from;  // empty: frames from any sender
  std::optional<std::string> poll;
  int pollIntervalMs = 2000;
  std::optional<int> timeoutMs;  // stop when no datagram arrived for this long
};

// Runs until SIGINT or SIGTERM (status 0) or the timeout (0 when anything arrived, otherwise
// kExitNoData). Before it returns it waits a little for OLA to take the latest levels.
// kExitSocket: the address cannot be bound or a host cannot be resolved; kExitUsage: --poll
// names a host that --from leaves out.
int RunNode(const NodeOptions& options);

}  // namespace dmx::dmxnode
