// Exit statuses of the receiving tools (dmxmon, dmxnode).
#pragma once

namespace dmx::tools {

inline constexpr int kExitOk = 0;
// listen: no datagram within the timeout; poll: no answer, or not the answer asked for.
inline constexpr int kExitNoData = 1;
inline constexpr int kExitUsage = 2;
// The socket could not be set up or used: unknown address, cannot bind, cannot send.
inline constexpr int kExitSocket = 3;

}  // namespace dmx::tools
