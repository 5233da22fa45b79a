// The port I/O library: one byte read from or written to an I/O port.
#pragma once

#include <cstdint>

#include "cardout/lazy_library.h"
#include "cardout/outside_library_names.h"

namespace dmx::card {

class PortIo {
 public:
  explicit PortIo(LibraryLoader& loader) : library_(loader, outside::kPortIoLibrary) {}

  // Inlined into every register access: after the first call, one test and the call itself.
  std::uint8_t Read(std::uint32_t port) {
    if (read_ == nullptr) [[unlikely]] {
      BindRead();
    }
    return read_(port);
  }

  void Write(std::uint32_t port, std::uint8_t value) {
    if (write_ == nullptr) [[unlikely]] {
      BindWrite();
    }
    write_(port, value);
  }

 private:
  void BindRead();
  void BindWrite();

  using ReadFunction = std::uint8_t(DMX_OUTSIDE_CALL*)(std::uint32_t port);
  using WriteFunction = void(DMX_OUTSIDE_CALL*)(std::uint32_t port, std::uint8_t value);

  LazyLibrary library_;
  ReadFunction read_ = nullptr;
  WriteFunction write_ = nullptr;
};

// Raises 6; kept out of line so that the register accesses stay small enough to inline.
[[noreturn]] void RaiseOverflow();

// The port of a register at `offset` from `base`, as the library takes it (the 32-bit pattern).
// Raises 6 when the sum leaves the signed 32-bit range.
inline std::uint32_t RegisterPort(std::int32_t base, std::int32_t offset) {
  std::int64_t port = std::int64_t{base} + offset;
  if (port > INT32_MAX || port < INT32_MIN) [[unlikely]] {
    RaiseOverflow();
  }
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(port));
}

}  // namespace dmx::card
