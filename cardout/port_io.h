// The port I/O library: one byte read from or written to an I/O port.
#pragma once

#include <cstdint>
#include <string>

#include "cardout/lazy_library.h"
#include "cardout/outside_library_names.h"

namespace dmx::cardout {

class PortIo {
 public:
  explicit PortIo(platform::LibraryLoader& loader) : library_(loader, outside::kPortIoLibraries) {}

  // Inlined into every register access: after the first call, one test and the call itself.
  // The libraries take the 16-bit port as a 32-bit argument.
  std::uint8_t Read(std::uint16_t port) {
    if (read_ == nullptr) [[unlikely]] {
      BindRead();
    }
    return read_(port);
  }

  void Write(std::uint16_t port, std::uint8_t value) {
    if (write_ == nullptr) [[unlikely]] {
      BindWrite();
    }
    write_(port, value);
  }

  // Loads the library (raising 48 when none is there) and asks it whether its driver runs. A
  // library that installs its driver itself reads 0 and drops every write until the driver
  // runs, and says so; one that cannot tell counts as running.
  bool DriverRunning();
  // The file the library was taken from; loads it as DriverRunning does.
  const std::string& LibraryFileName() { return library_.Library().FileName(); }

 private:
  void BindRead();
  void BindWrite();

  using ReadFunction = std::uint8_t(DMX_OUTSIDE_CALL*)(std::uint32_t port);
  using WriteFunction = void(DMX_OUTSIDE_CALL*)(std::uint32_t port, std::uint8_t value);
  using DriverOpenFunction = std::int32_t(DMX_OUTSIDE_CALL*)();

  LazyLibrary library_;
  ReadFunction read_ = nullptr;
  WriteFunction write_ = nullptr;
};

// Raises 6; kept out of line so that the register accesses stay small enough to inline.
[[noreturn]] void RaiseOverflow();

// The I/O port of a register at `offset` from `base`. x86 ports are 16 bits, and the port is
// taken here, whatever a library would make of the upper half of its 32-bit argument: a base
// typed as four hexadecimal digits reads as a negative 16-bit number ("&HD010" is -12272), and
// it addresses the same port as the same base typed in decimal (53264). Raises 6 when the sum
// leaves the signed 32-bit range.
inline std::uint16_t RegisterPort(std::int32_t base, std::int32_t offset) {
  std::int64_t port = std::int64_t{base} + offset;
  if (port > INT32_MAX || port < INT32_MIN) [[unlikely]] {
    RaiseOverflow();
  }
  return static_cast<std::uint16_t>(port);
}

}  // namespace dmx::cardout
