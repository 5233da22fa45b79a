/*
 * Binds the port library's read and write functions when first needed, and holds the throw for
 * out-of-range register addresses.
 */
#include "cardout/port_io.h"

#include "base/runtime_error.h"

namespace dmx::card {

void RaiseOverflow() {
  throw Overflow();
}

void PortIo::BindRead() {
  read_ = library_.Bind<ReadFunction>(outside::kReadPortFunction);
}

void PortIo::BindWrite() {
  write_ = library_.Bind<WriteFunction>(outside::kWritePortFunction);
}

}  // namespace dmx::card
