// Periodic ticks scheduled against absolute deadlines (start + k * period), so that the mean
// period is exact whatever the system's timer granularity or the time a tick takes: a tick
// that comes late makes the wait for the next one shorter instead of shifting every later one.
#pragma once

#include <cstdint>

namespace dmx::platform {

// The deadline after `deadline` for a tick handled at `now` (all in counter units, `period`
// positive). Deadlines that `now` has already reached are skipped: a thread that was busy for
// several periods gets one tick, not a burst that makes up for the missed ones. A tick that was
// only late keeps its successor on the grid, so lateness never adds up in the mean.
constexpr std::int64_t NextTickDeadline(std::int64_t deadline, std::int64_t now,
                                        std::int64_t period) {
  std::int64_t next = deadline + period;
  if (next <= now) next += ((now - next) / period + 1) * period;
  return next;
}

// Whole milliseconds to wait from `now` until `deadline`, rounded up so a timer armed with it
// never fires before the deadline; 0 when it has passed.
constexpr std::uint32_t MillisecondsUntil(std::int64_t deadline, std::int64_t now,
                                          std::int64_t frequency) {
  if (deadline <= now) return 0;
  const std::int64_t counts = deadline - now;
  const std::int64_t milliseconds =
      (counts / frequency) * 1000 + ((counts % frequency) * 1000 + frequency - 1) / frequency;
  return milliseconds > 0xFFFFFFF ? 0xFFFFFFFu : static_cast<std::uint32_t>(milliseconds);
}

}  // namespace dmx::platform
