/*
 * Implements the clock on the system's performance counter; a difference of two readings divided
 * by the frequency gives seconds.
 */
#include "platform/win32/win32_clock.h"

#include <windows.h>

namespace dmx::win32 {

std::int64_t PerformanceCounter() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

std::int64_t PerformanceFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

// Without the `::` this method would call itself.
void Win32Clock::Sleep(std::uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

}  // namespace dmx::win32
