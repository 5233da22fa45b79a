// libUSBDMXVB.so: the USB library's one function, on the simulated USB interface.
#include <cstdint>

#include "sim/dmxsim.h"

#define DMXSIM_EXPORT __attribute__((visibility("default")))

extern "C" DMXSIM_EXPORT std::int32_t DasHardCommand(std::int32_t command, std::int32_t parameter,
                                                     std::uint8_t* buffer) {
  return DmxSimRunUsbCommand(command, parameter, buffer);
}
