// Device drivers on Linux: "\\.\NAME.vxd" is the device node /dev/NAME.
#pragma once

#include "platform/device_drivers.h"

namespace dmx::posix {

class PosixDeviceDrivers final : public platform::DeviceDrivers {
 public:
  std::int32_t Open(const std::string& name, std::uint32_t access, std::uint32_t share) override;
  bool Control(std::int32_t handle, std::uint32_t code, std::span<std::uint8_t> input,
               std::span<std::uint8_t> output, std::uint32_t& bytesReturned) override;
  bool Close(std::int32_t handle) override;
};

// "/dev/NAME" for "\\.\NAME.vxd" (or "\\.\NAME"); empty for any other form of name.
std::string DevicePath(const std::string& name);

}  // namespace dmx::posix
