// The control request of a DMX device driver on Linux: the areas of the request, passed to
// ioctl(2) with the request code. A driver fills `output` and `bytesReturned`.
#pragma once

#include <cstdint>

namespace dmx::posix {

struct DeviceRequest {
  void* input;
  std::uint32_t inputLength;
  void* output;
  std::uint32_t outputLength;
  std::uint32_t bytesReturned;
};

}  // namespace dmx::posix
