// The system's side of a stop request (Ctrl-C, and SIGTERM on Linux): catching it, and waking a
// wait when it comes.
#pragma once

#include "tools/common/wait_calls.h"

namespace dmx::tools {

// From now on calls `onStop` for each request: in a signal handler (Linux) or on a thread of the
// system's (Windows), so `onStop` only sets a flag and calls WakeStopWait. False when the
// waitable of StopWait could not be made; `onStop` is called even then.
bool CatchSystemStops(void (*onStop)());

// Makes StopWait ready; safe in a signal handler.
void WakeStopWait();

// Ready after each request, until DrainStopWait; absent when it could not be made.
Waitable StopWait();
void DrainStopWait();

}  // namespace dmx::tools
