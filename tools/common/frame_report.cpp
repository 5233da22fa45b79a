#include "tools/common/frame_report.h"

namespace dmx::tools {

std::string DescribeChanges(const Levels* previous, const Levels& current) {
  std::string text;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const std::uint8_t before = previous != nullptr ? (*previous)[i] : 0;
    if (current[i] == before) continue;
    if (!text.empty()) text += ' ';
    // Channels count from 1: level 255 at index 0 and 12 at index 6 give "1=255 7=12".
    text += std::to_string(i + 1) + '=' + std::to_string(current[i]);
  }
  return text;
}

std::string FrameLine(std::uint64_t number, const std::string& sender, const Levels* previous,
                      const Levels& current) {
  std::string changes = DescribeChanges(previous, current);
  // With no previous frame, an empty list means that each level is 0.
  if (changes.empty()) changes = previous != nullptr ? "(no change)" : "(all zero)";
  return "frame " + std::to_string(number) + " from " + sender + ": " + changes;
}

std::string MalformedLine(const std::string& sender, const std::string& problem) {
  return "malformed from " + sender + ": " + problem;
}

}  // namespace dmx::tools
