// dmxmon listen: receives frame datagrams, checks each one and shows the universe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/dmxmon/live_view.h"

namespace dmx::dmxmon {

struct ListenOptions {
  std::string address = "0.0.0.0";
  std::uint16_t port = 3333;
  std::optional<std::uint64_t> count;          // stop after this many valid frames
  std::optional<int> timeoutMs;                // stop when nothing arrived for this long
  LevelFormat levels = LevelFormat::kDecimal;  // in the live view
};

// Status 0 when the count was reached, on a timeout after at least one datagram, or when
// stopped by SIGINT or SIGTERM; kExitNoData on a timeout without any datagram; kExitSocket when
// the address cannot be bound.
int RunListen(const ListenOptions& options);

}  // namespace dmx::dmxmon
