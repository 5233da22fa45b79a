// The real libdlportio.so for people with ISA or parallel-port DMX hardware on x86 Linux: the
// two functions on the processor's port instructions. It lands in bin/real/, away from the
// simulated library of the same name; copy it next to the plug-in to drive real hardware.
//
// Port access needs CAP_SYS_RAWIO (root, or `setcap cap_sys_rawio+ep` on the host). The I/O
// privilege is per thread, so each calling thread asks for it at its first access; when it is
// refused, one message goes to stderr and that thread's reads return 0xFF and its writes are
// dropped, as on a bus with nothing behind it, instead of the host dying of a fault.
#include <sys/io.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "base/exports.h"

namespace dmx::portio {
namespace {

constexpr std::uint32_t kLastPort = 0xFFFF;

bool MayAccessPorts() {
  thread_local const bool allowed = [] {
    if (iopl(3) == 0) return true;
    const int reason = errno;
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
      std::fprintf(stderr,
                   "dlportio: no access to I/O ports (iopl: %s); port reads return 0xFF and "
                   "writes are dropped. Run the host with CAP_SYS_RAWIO.\n",
                   std::strerror(reason));
    }
    return false;
  }();
  return allowed;
}

}  // namespace
}  // namespace dmx::portio

extern "C" {

DMX_LIBRARY_EXPORT std::uint8_t DlPortReadPortUchar(std::uint32_t port) {
  if (port > dmx::portio::kLastPort || !dmx::portio::MayAccessPorts()) return 0xFF;
  return inb(static_cast<unsigned short>(port));
}

DMX_LIBRARY_EXPORT void DlPortWritePortUchar(std::uint32_t port, std::uint8_t value) {
  if (port > dmx::portio::kLastPort || !dmx::portio::MayAccessPorts()) return;
  outb(value, static_cast<unsigned short>(port));
}

}  // extern "C"
