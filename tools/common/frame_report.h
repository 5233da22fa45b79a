// The line the monitor writes for each frame when its output is not a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "tools/common/frame_check.h"

namespace dmx::tools {

// "channel=level" pairs, ascending, for the channels whose level differs from `previous`; without
// a previous frame, for the channels that are not 0. Empty when there are none.
std::string DescribeChanges(const Levels* previous, const Levels& current);

// "frame N from SENDER: 1=255 7=12", with "(no change)" or "(all zero)" when nothing is listed.
std::string FrameLine(std::uint64_t number, const std::string& sender, const Levels* previous,
                      const Levels& current);

// "malformed from SENDER: PROBLEM".
std::string MalformedLine(const std::string& sender, const std::string& problem);

}  // namespace dmx::tools
