// The PC-card / PCI library's side of the interface: initialisation and drive calls with their
// three values, and the last frame handed over.
#pragma once

#include <cstdint>

#include "sim/dmxsim.h"

namespace dmx::sim {

class CardLibrary {
 public:
  void Call(std::int32_t function, std::int32_t cardAddress, std::int32_t a, std::int32_t b);
  // `levels`: 512 values, channel 1 first; a null pointer hands over no frame.
  void Send(std::int32_t cardAddress, const std::int32_t* levels);
  const DmxSimLibraryState& State() const { return state_; }

 private:
  DmxSimLibraryState state_{};
};

}  // namespace dmx::sim
