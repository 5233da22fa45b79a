#include "tools/common/stop_signals.h"

#include <atomic>

#include "tools/common/stop_calls.h"

namespace dmx::tools {
namespace {

// Set in a signal handler or on another thread: only a lock-free atomic is safe in both.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RequestStop() {
  stopRequested.store(true);
  WakeStopWait();
}

}  // namespace

bool CatchStopSignals() {
  return CatchSystemStops(&RequestStop);
}

bool StopRequested() {
  return stopRequested.load();
}

Waitable StopSignalWait() {
  return StopWait();
}

void DrainStopSignals() {
  DrainStopWait();
}

}  // namespace dmx::tools
