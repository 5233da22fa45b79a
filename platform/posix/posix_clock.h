// The counter on Linux: the monotonic clock in nanoseconds.
#pragma once

#include "platform/clock.h"

namespace dmx::posix {

class PosixClock final : public platform::Clock {
 public:
  std::int64_t Counter() override;
  std::int64_t Frequency() override { return 1000000000; }
  void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace dmx::posix
