// Device drivers on Windows: CreateFileA, DeviceIoControl, CloseHandle. The core keeps a
// handle in 32 bits; the system's kernel handles fit, sign-extended, in both bitnesses.
#pragma once

#include <windows.h>

#include "platform/device_drivers.h"

namespace dmx::win32 {

class Win32DeviceDrivers final : public platform::DeviceDrivers {
 public:
  std::int32_t Open(const std::string& name, std::uint32_t access, std::uint32_t share) override;
  // The request passes the output area with a declared length of 0 (the drivers write their
  // answer into it directly) and no overlapped record: the handle is synchronous.
  bool Control(std::int32_t handle, std::uint32_t code, std::span<std::uint8_t> input,
               std::span<std::uint8_t> output, std::uint32_t& bytesReturned) override;
  bool Close(std::int32_t handle) override;
};

// The core's handle for a system handle; kInvalidHandle for one that does not fit in 32 bits.
std::int32_t ToCoreHandle(HANDLE handle);
HANDLE ToSystemHandle(std::int32_t handle);

}  // namespace dmx::win32
