// Work a plug-in hands to a thread of its own, so that the host's thread never waits for it.
#pragma once

#include "base/exports.h"

namespace dmx::posix_system {

// Runs `work(context)` on a new thread, then `deliver(context)` on the host's thread (from the
// default main context), and keeps the library that holds `work` loaded until `deliver` has
// returned: the host may unload a plug-in at any time, and a thread must not come back into
// code that is gone. So the thread begins and ends here, in the platform library, which stays
// loaded, and the library is let go on the host's thread, where its unloading belongs.
// False when no thread can be started (nothing is called then), with errno set.
DMX_PLATFORM_API bool RunOnWorkerThread(void (*work)(void* context), void (*deliver)(void* context),
                                        void* context);

}  // namespace dmx::posix_system
