// The counter on Windows: the performance counter and its frequency.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace dmx::win32 {

std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();  // counts per second, fixed at boot

class Win32Clock final : public platform::Clock {
 public:
  std::int64_t Counter() override { return PerformanceCounter(); }
  std::int64_t Frequency() override { return PerformanceFrequency(); }
  void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace dmx::win32
