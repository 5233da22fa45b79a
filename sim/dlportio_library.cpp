// The port I/O library's two functions (libdlportio.so, dlportio.dll), on the simulated port
// space.
#include <cstdint>

#include "base/exports.h"
#include "platform/outside_library.h"
#include "sim/dmxsim.h"

extern "C" {

DMX_LIBRARY_EXPORT std::uint8_t DMX_OUTSIDE_CALL DlPortReadPortUchar(std::uint32_t port) {
  return DmxSimReadPort(port);
}

DMX_LIBRARY_EXPORT void DMX_OUTSIDE_CALL DlPortWritePortUchar(std::uint32_t port,
                                                              std::uint8_t value) {
  DmxSimWritePort(port, value);
}

}  // extern "C"
