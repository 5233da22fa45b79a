// What the simulated interfaces hold at the end of a run, for people: the levels each card,
// the parallel-port interface, the USB interface and the card library received. Written at
// process exit to the file DMXSIM_SUMMARY names.
#pragma once

#include <cstdio>

namespace dmx::sim {

void WriteMachineSummary(std::FILE* out);

// Registers the summary for process exit when DMXSIM_SUMMARY is set.
void ScheduleSummaryAtExit();

}  // namespace dmx::sim
