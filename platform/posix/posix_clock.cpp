/*
 * Reads the monotonic clock as one nanosecond count and sleeps for whole milliseconds.
 */
#include "platform/posix/posix_clock.h"

#include <cerrno>
#include <ctime>

namespace dmx::posix {

std::int64_t PosixClock::Counter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void PosixClock::Sleep(std::uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the unslept time back into left, so after a signal the wait resumes instead
  // of starting over.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace dmx::posix
