// Waiting for the first of the few things a tool watches (a socket's arrivals, the keys typed, a
// stop request), over the system's own wait: descriptors on Linux, handles on Windows.
#pragma once

#include <cstdint>
#include <span>

namespace dmx::tools {

// A descriptor (Linux) or a handle (Windows) that a wait can watch; -1 for none.
struct Waitable {
  std::intptr_t handle = -1;
  bool Present() const { return handle != -1; }
};

inline constexpr int kWaitTimedOut = -1;
// Something the process must look at arrived first: a signal on Linux (a resize, a stop).
inline constexpr int kWaitInterrupted = -2;

// Waits at most `timeoutMs` (negative: without limit) for one of `what` to be ready and returns
// the index of the first that is, or one of the two above. What is not present is never ready.
// Raises std::runtime_error when the system cannot wait.
int WaitForAny(std::span<const Waitable> what, int timeoutMs);

}  // namespace dmx::tools
