// Ctrl-C (and SIGTERM on Linux) as a request to stop, for the receiving tools' loops: a flag for
// a loop that polls it, and a waitable for a loop that waits.
#pragma once

#include "tools/common/wait_calls.h"

namespace dmx::tools {

// Catches the stop requests, so that a waiting WaitForAny, poll or select returns at once. False
// when the waitable cannot be made; the flag works even then.
bool CatchStopSignals();

// Whether a stop was asked since CatchStopSignals.
bool StopRequested();

// Ready after each stop request, until DrainStopSignals; absent when it could not be made.
Waitable StopSignalWait();
void DrainStopSignals();

}  // namespace dmx::tools
