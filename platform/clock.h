// The high-resolution counter and sleeping.
#pragma once

#include <cstdint>

namespace dmx::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t Counter() = 0;
  virtual std::int64_t Frequency() = 0;  // counts per second
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace dmx::platform
