// libdlportio.so: the port I/O library's two functions, on the simulated port space.
#include <cstdint>

#include "sim/dmxsim.h"

#define DMXSIM_EXPORT __attribute__((visibility("default")))

extern "C" {

DMXSIM_EXPORT std::uint8_t DlPortReadPortUchar(std::uint32_t port) {
  return DmxSimReadPort(port);
}

DMXSIM_EXPORT void DlPortWritePortUchar(std::uint32_t port, std::uint8_t value) {
  DmxSimWritePort(port, value);
}

}  // extern "C"
