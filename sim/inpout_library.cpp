// The port library with a driver of its own (inpout32.dll, inpoutx64.dll): the two port
// functions of the other port library and the question whether its driver runs, on the
// simulated port space.
#include <cstdint>

#include "base/exports.h"
#include "platform/outside_library.h"
#include "sim/dmxsim.h"

extern "C" {

DMX_LIBRARY_EXPORT std::uint8_t DMX_OUTSIDE_CALL DlPortReadPortUchar(std::uint32_t port) {
  return DmxSimInpOutReadPort(port);
}

DMX_LIBRARY_EXPORT void DMX_OUTSIDE_CALL DlPortWritePortUchar(std::uint32_t port,
                                                              std::uint8_t value) {
  DmxSimInpOutWritePort(port, value);
}

DMX_LIBRARY_EXPORT std::int32_t DMX_OUTSIDE_CALL IsInpOutDriverOpen() {
  return DmxSimInpOutDriverQuery();
}

}  // extern "C"
