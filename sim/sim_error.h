// A refused configuration or argument of the simulated machine; the C API turns it into -1
// and the text DmxSimGetLastError gives.
#pragma once

#include <stdexcept>
#include <string>

namespace dmx::sim {

class SimError : public std::runtime_error {
 public:
  explicit SimError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace dmx::sim
