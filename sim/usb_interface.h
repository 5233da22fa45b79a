// The USB interface behind the USB library's one function: identification, start and stop,
// frames and keep-alives.
#pragma once

#include <cstdint>

#include "sim/dmxsim.h"

namespace dmx::sim {

class UsbInterface {
 public:
  void SetIdentification(std::int32_t identification) { state_.identification = identification; }
  // The command's result.
  std::int32_t Run(std::int32_t command, std::int32_t parameter, const std::uint8_t* buffer);
  const DmxSimUsbState& State() const { return state_; }

 private:
  DmxSimUsbState state_{};
};

}  // namespace dmx::sim
