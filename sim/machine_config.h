// The machine's configuration file, for people running the host on simulated hardware.
#pragma once

#include <string>

#include "sim/hardware.h"

namespace dmx::sim {

// Applies the key file at `path` to `hardware`, all or nothing; raises SimError naming the
// file's fault.
void ApplyConfigFile(const std::string& path, Hardware& hardware);

}  // namespace dmx::sim
