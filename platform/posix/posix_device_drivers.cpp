/*
 * Maps Windows-style device names to nodes under /dev and passes control requests to them through
 * ioctl. Open gets its path from DevicePath, and the handle it returns is the file descriptor
 * itself, which Control and Close use directly.
 */
#include "platform/posix/posix_device_drivers.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/device_request.h"

namespace dmx::posix {

std::string DevicePath(const std::string& name) {
  const std::string prefix = "\\\\.\\";
  if (!name.starts_with(prefix)) return {};
  std::string device = name.substr(prefix.size());
  if (device.ends_with(".vxd")) device.resize(device.size() - 4);
  // With slashes and dot names refused, the result is always a direct entry of /dev.
  if (device.empty() || device.find('/') != std::string::npos || device == "." || device == "..") {
    return {};
  }
  return "/dev/" + device;
}

std::int32_t PosixDeviceDrivers::Open(const std::string& name, std::uint32_t access,
                                      std::uint32_t) {
  std::string path = DevicePath(name);
  if (path.empty()) return kInvalidHandle;
  int flags = (access & kGenericRead) != 0 ? O_RDONLY : O_RDWR;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  // A node that refuses read-write access is tried once more for reading alone.
  if (fd < 0 && flags == O_RDWR) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? kInvalidHandle : fd;
}

bool PosixDeviceDrivers::Control(std::int32_t handle, std::uint32_t code,
                                 std::span<std::uint8_t> input, std::span<std::uint8_t> output,
                                 std::uint32_t& bytesReturned) {
  DeviceRequest request{input.data(), static_cast<std::uint32_t>(input.size()), output.data(),
                        static_cast<std::uint32_t>(output.size()), 0};
  if (ioctl(handle, static_cast<unsigned long>(code), &request) < 0) return false;
  // Copied out only on success; a failed ioctl leaves the caller's count as it was.
  bytesReturned = request.bytesReturned;
  return true;
}

bool PosixDeviceDrivers::Close(std::int32_t handle) {
  return close(handle) == 0;
}

}  // namespace dmx::posix
