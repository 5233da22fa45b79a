// Runs the test thread's message loop until a condition holds, as a host would between calls.
#pragma once

#include <chrono>
#include <functional>

#include "platform/win32/message_loop.h"

namespace dmx::test {

// True when `done` held before `limit` passed.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    win32::RunMessageLoopFor(5);
  }
  return true;
}

}  // namespace dmx::test
