#include "platform/win32/win32_device_drivers.h"

#include <cstdint>

namespace dmx::win32 {

std::int32_t ToCoreHandle(HANDLE handle) {
  const auto value = reinterpret_cast<std::intptr_t>(handle);
  const auto narrow = static_cast<std::int32_t>(value);
  return static_cast<std::intptr_t>(narrow) == value ? narrow
                                                     : platform::DeviceDrivers::kInvalidHandle;
}

HANDLE ToSystemHandle(std::int32_t handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

std::int32_t Win32DeviceDrivers::Open(const std::string& name, std::uint32_t access,
                                      std::uint32_t share) {
  HANDLE handle = CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
  const std::int32_t coreHandle = ToCoreHandle(handle);
  // The caller gets no value to close this handle with, so it would leak.
  if (coreHandle == kInvalidHandle) CloseHandle(handle);
  return coreHandle;
}

bool Win32DeviceDrivers::Control(std::int32_t handle, std::uint32_t code,
                                 std::span<std::uint8_t> input, std::span<std::uint8_t> output,
                                 std::uint32_t& bytesReturned) {
  DWORD returned = 0;
  const BOOL done =
      DeviceIoControl(ToSystemHandle(handle), code, input.empty() ? nullptr : input.data(),
                      static_cast<DWORD>(input.size()), output.data(), 0, &returned, nullptr);
  // On failure the caller's bytesReturned stays untouched.
  if (!done) return false;
  bytesReturned = returned;
  return true;
}

bool Win32DeviceDrivers::Close(std::int32_t handle) {
  return CloseHandle(ToSystemHandle(handle)) != 0;
}

}  // namespace dmx::win32
