// libdlportio.so: the port I/O library's two functions, on the simulated port space.
#include <cstdint>

#include "base/exports.h"
#include "sim/dmxsim.h"

extern "C" {

DMX_LIBRARY_EXPORT std::uint8_t DlPortReadPortUchar(std::uint32_t port) {
  return DmxSimReadPort(port);
}

DMX_LIBRARY_EXPORT void DlPortWritePortUchar(std::uint32_t port, std::uint8_t value) {
  DmxSimWritePort(port, value);
}

}  // extern "C"
