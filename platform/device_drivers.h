// Device drivers opened by name, with one control request on a memory area.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dmx::platform {

class DeviceDrivers {
 public:
  static constexpr std::int32_t kInvalidHandle = -1;

  enum Access : std::uint32_t { kNoAccess = 0, kGenericRead = 0x80000000u };
  enum Share : std::uint32_t { kNoSharing = 0, kShareRead = 1 };

  virtual ~DeviceDrivers() = default;
  // `name` as the system writes it ("\\.\dmxcard.vxd"); kInvalidHandle when it cannot open.
  virtual std::int32_t Open(const std::string& name, std::uint32_t access, std::uint32_t share) = 0;
  // false when the request failed. `input` is the area with its declared length.
  virtual bool Control(std::int32_t handle, std::uint32_t code, std::span<std::uint8_t> input,
                       std::span<std::uint8_t> output, std::uint32_t& bytesReturned) = 0;
  virtual bool Close(std::int32_t handle) = 0;
};

}  // namespace dmx::platform
