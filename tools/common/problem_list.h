// What is wrong with a datagram, as a list of findings shown on one line.
#pragma once

#include <string>
#include <vector>

namespace dmx::tools {

using ProblemList = std::vector<std::string>;

inline std::string JoinProblems(const ProblemList& problems) {
  std::string text;
  for (const auto& problem : problems) {
    if (!text.empty()) text += "; ";
    text += problem;
  }
  return text;
}

}  // namespace dmx::tools
