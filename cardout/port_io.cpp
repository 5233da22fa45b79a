#include "cardout/port_io.h"

#include "base/runtime_error.h"

namespace dmx::cardout {

void RaiseOverflow() {
  throw base::Overflow();
}

void PortIo::BindRead() {
  read_ = library_.Bind<ReadFunction>(outside::kReadPortFunction);
}

void PortIo::BindWrite() {
  write_ = library_.Bind<WriteFunction>(outside::kWritePortFunction);
}

// Asked at every opening, not once: the driver may have been installed since the last one.
bool PortIo::DriverRunning() {
  auto driverOpen = library_.TryBind<DriverOpenFunction>(outside::kPortDriverOpenFunction);
  return driverOpen == nullptr || driverOpen() != 0;
}

}  // namespace dmx::cardout
