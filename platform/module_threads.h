// Threads of the module's own that keep it loaded after the host's last call (a name lookup's,
// which no call waits for). The host may unload the module while they run, and nothing breaks;
// but a host that asks whether it may unload it now is told to wait until they have ended: on
// Windows a module let go by its last thread is unloaded on that thread, away from the host's,
// while the host may still be dispatching a message to the module's window.
#pragma once

namespace dmx::platform {

// Whether such a thread still runs (or has not yet let go of the module).
bool ModuleThreadsRunning();

}  // namespace dmx::platform
