// A DMX device driver of the PC-card or PCI interface: whether it opens, and its answer to its
// one control request.
#pragma once

#include <cstdint>
#include <set>

#include "sim/dmxsim.h"

namespace dmx::sim {

class DeviceDriver {
 public:
  // DMXSIM_DEVICE_PCCARD or DMXSIM_DEVICE_PCI.
  explicit DeviceDriver(std::int32_t device);

  std::int32_t Device() const { return device_; }
  const char* Path() const;
  void Configure(bool present, bool requestSucceeds, std::int32_t word0, std::int32_t word1);

  bool Open(std::int32_t handle);
  // Writes the answer words as far as outputLength reaches.
  bool Request(std::int32_t handle, std::uint32_t code, void* output, std::uint32_t outputLength,
               std::uint32_t& bytesReturned);
  void Close(std::int32_t handle);

  DmxSimDeviceState State() const;

  static const char* PathOf(std::int32_t device);

 private:
  std::int32_t device_;
  std::uint32_t code_;
  DmxSimDeviceState state_{};
  std::set<std::int32_t> handles_;
};

}  // namespace dmx::sim
