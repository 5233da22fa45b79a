// The host thread's event loop: GLib's default main context, which modal windows nest.
#pragma once

#include <cstdint>

#include "base/exports.h"

namespace dmx::posix {

// Runs the default event loop for about `milliseconds`, dispatching whatever is due.
DMX_PLATFORM_API void RunEventLoopFor(std::uint32_t milliseconds);
// Dispatches what is pending without waiting.
DMX_PLATFORM_API void DispatchPendingEvents();

}  // namespace dmx::posix
