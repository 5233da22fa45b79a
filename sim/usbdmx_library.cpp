// libUSBDMXVB.so: the USB library's one function, on the simulated USB interface.
#include <cstdint>

#include "base/exports.h"
#include "sim/dmxsim.h"

extern "C" DMX_LIBRARY_EXPORT std::int32_t DasHardCommand(std::int32_t command,
                                                          std::int32_t parameter,
                                                          std::uint8_t* buffer) {
  return DmxSimRunUsbCommand(command, parameter, buffer);
}
