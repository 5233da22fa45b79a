// Ctrl-C and SIGTERM as a request to stop, for the receiving tools' loops: a flag for a loop
// that polls it, and a descriptor for a loop that waits on descriptors.
#pragma once

namespace dmx::mon {

// Catches SIGINT and SIGTERM, without SA_RESTART, so that a waiting poll or select returns at
// once. False, with errno set, when the descriptor cannot be made; the flag works even then.
bool CatchStopSignals();

// Whether a stop was asked since CatchStopSignals.
bool StopRequested();

// Readable after each stop request, until DrainStopSignals; -1 when it could not be made.
int StopSignalDescriptor();
void DrainStopSignals();

}  // namespace dmx::mon
