// On Linux the worker threads begin and end in the platform library, and their hold on the
// module is let go on the host's thread (worker_thread.h): unloading never needs to wait.
#include "platform/module_threads.h"

namespace dmx::platform {

bool ModuleThreadsRunning() {
  return false;
}

}  // namespace dmx::platform
