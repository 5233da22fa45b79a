// The USB library's one function (libUSBDMXVB.so, USBDMXVB.DLL), on the simulated USB
// interface. 32-bit Windows exports it by its decorated name only (see win32/).
#include <cstdint>

#include "base/exports.h"
#include "platform/outside_library.h"
#include "sim/dmxsim.h"

extern "C" DMX_LIBRARY_EXPORT std::int32_t DMX_OUTSIDE_CALL DasHardCommand(std::int32_t command,
                                                                           std::int32_t parameter,
                                                                           std::uint8_t* buffer) {
  return DmxSimRunUsbCommand(command, parameter, buffer);
}
