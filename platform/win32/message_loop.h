// The calling thread's message loop, for a host and for tests: timer ticks and socket
// notifications of the modules' hidden windows run inside it.
#pragma once

#include <cstdint>

namespace dmx::win32 {

// Dispatches messages for about `milliseconds`, waiting while none is there. A WM_QUIT ends it
// early and stays queued for the outer loop.
void RunMessageLoopFor(std::uint32_t milliseconds);

// Dispatches what is queued without waiting (timers that are due included).
void DispatchPendingMessages();

}  // namespace dmx::win32
