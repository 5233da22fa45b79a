/*
 * Models one driver as a presence flag, a two-word answer and a set of open handles, and counts
 * the calls made to it. Open admits a handle while the driver is present, Request answers only an
 * admitted handle, and Close removes it. Configure changes the flag and the answer without
 * touching handles or counters.
 */
#include "sim/device_driver.h"

#include <algorithm>

namespace dmx::sim {
namespace {

constexpr std::uint32_t kPcCardRequest = 1;
constexpr std::uint32_t kPciRequest = 0x9C406800u;
constexpr std::int32_t kPcCardNotIdentified = 0x12341234;
constexpr std::int32_t kPciNotIdentified = 0x12341235;

}  // namespace

DeviceDriver::DeviceDriver(std::int32_t device)
    : device_(device), code_(device == DMXSIM_DEVICE_PCI ? kPciRequest : kPcCardRequest) {
  // Until configured, a driver that is not there and would not know its card.
  state_.requestSucceeds = 1;
  state_.words[0] = device == DMXSIM_DEVICE_PCI ? kPciNotIdentified : kPcCardNotIdentified;
}

const char* DeviceDriver::PathOf(std::int32_t device) {
  switch (device) {
    case DMXSIM_DEVICE_PCCARD:
      return "/dev/dmxcard";
    case DMXSIM_DEVICE_PCI:
      return "/dev/dmxpci";
    default:
      return nullptr;
  }
}

const char* DeviceDriver::Path() const {
  return PathOf(device_);
}

void DeviceDriver::Configure(bool present, bool requestSucceeds, std::int32_t word0,
                             std::int32_t word1) {
  state_.present = present ? 1 : 0;
  state_.requestSucceeds = requestSucceeds ? 1 : 0;
  state_.words[0] = word0;
  state_.words[1] = word1;
}

bool DeviceDriver::Open(std::int32_t handle) {
  if (state_.present == 0) {
    ++state_.failedOpens;
    return false;
  }
  ++state_.opens;
  handles_.insert(handle);
  return true;
}

bool DeviceDriver::Request(std::int32_t handle, std::uint32_t code, void* output,
                           std::uint32_t outputLength, std::uint32_t& bytesReturned) {
  ++state_.requests;
  bytesReturned = 0;
  // `present` is tested by Open alone, so a handle opened earlier still gets answers after the
  // driver is configured absent.
  if (handles_.count(handle) == 0 || code != code_ || state_.requestSucceeds == 0) return false;
  auto* bytes = static_cast<std::uint8_t*>(output);
  // Only whole words are written: an output length of 7 gives 7 / 4 = 1 word, 8 or more gives
  // both, and a null output gives none yet still succeeds.
  const std::uint32_t words = bytes != nullptr ? std::min<std::uint32_t>(outputLength / 4, 2) : 0;
  for (std::uint32_t w = 0; w < words; ++w) {
    const auto word = static_cast<std::uint32_t>(state_.words[w]);
    for (std::uint32_t i = 0; i < 4; ++i) {
      // Low byte first whatever the host's byte order: 0x12341234 goes out as 34 12 34 12.
      bytes[w * 4 + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
  }
  bytesReturned = words * 4;
  return true;
}

void DeviceDriver::Close(std::int32_t handle) {
  ++state_.closes;
  handles_.erase(handle);
}

DmxSimDeviceState DeviceDriver::State() const {
  DmxSimDeviceState state = state_;
  // The count is filled in on the copy; state_.openHandles itself is not kept up to date.
  state.openHandles = static_cast<std::int32_t>(handles_.size());
  return state;
}

}  // namespace dmx::sim
