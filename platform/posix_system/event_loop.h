// The host thread's event loop: GLib's default main context, which modal windows nest.
#pragma once

#include <cstdint>
#include <functional>

#include "base/exports.h"

namespace dmx::posix_system {

// Runs the default event loop for about `milliseconds`, dispatching whatever is due.
DMX_PLATFORM_API void RunEventLoopFor(std::uint32_t milliseconds);
// Runs the default event loop until `done` holds, for at most about `timeoutMs`; whether it
// held. `done` is asked before the first wait and after each dispatch, so what makes it true
// must be something the loop dispatches (a timer's tick, a socket's watch) or already be done.
DMX_PLATFORM_API bool RunEventLoopUntil(const std::function<bool()>& done, std::uint32_t timeoutMs);
// Dispatches what is pending without waiting.
DMX_PLATFORM_API void DispatchPendingEvents();

}  // namespace dmx::posix_system
