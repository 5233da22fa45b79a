// The PC-card / PCI library (libdmxcrd32.so, dmxcrd32.dll), on the simulated library model. Every
// argument comes by reference; a null one counts as 0 rather than taking the host down.
#include <cstdint>

#include "base/exports.h"
#include "platform/outside_library.h"
#include "sim/dmxsim.h"

namespace {

std::int32_t ValueAt(const std::int32_t* value) {
  return value != nullptr ? *value : 0;
}

void Call(std::int32_t function, const std::int32_t* cardAddress, const std::int32_t* a,
          const std::int32_t* b) {
  DmxSimCallLibrary(function, ValueAt(cardAddress), ValueAt(a), ValueAt(b));
}

}  // namespace

extern "C" {

DMX_LIBRARY_EXPORT void DMX_OUTSIDE_CALL DMXINIT(std::int32_t* cardAddress, std::int32_t* a,
                                                 std::int32_t* b) {
  Call(DMXSIM_FUNCTION_DMXINIT, cardAddress, a, b);
}

DMX_LIBRARY_EXPORT void DMX_OUTSIDE_CALL DMXDRIVE(std::int32_t* cardAddress, std::int32_t* a,
                                                  std::int32_t* b) {
  Call(DMXSIM_FUNCTION_DMXDRIVE, cardAddress, a, b);
}

DMX_LIBRARY_EXPORT void DMX_OUTSIDE_CALL DMXDRIVE2(std::int32_t* cardAddress, std::int32_t* a,
                                                   std::int32_t* b) {
  Call(DMXSIM_FUNCTION_DMXDRIVE2, cardAddress, a, b);
}

DMX_LIBRARY_EXPORT void DMX_OUTSIDE_CALL DMXSEND(std::int32_t* cardAddress, std::int32_t* levels) {
  DmxSimSendLibraryFrame(ValueAt(cardAddress), levels);
}

}  // extern "C"
