/*
 * Carries out one USB command at a time by updating the counters and last frame in state_, which
 * State exposes. Identification returns the configured number; the other commands return 0.
 */
#include "sim/usb_interface.h"

#include <algorithm>
#include <cstring>

namespace dmx::sim {
namespace {

constexpr std::int32_t kIdentify = 1;
constexpr std::int32_t kStop = 2;
constexpr std::int32_t kStart = 3;
constexpr std::int32_t kFrame = 4;
constexpr std::int32_t kKeepAlive = 5;
constexpr std::int32_t kFrameSize = 512;

}  // namespace

std::int32_t UsbInterface::Run(std::int32_t command, std::int32_t parameter,
                               const std::uint8_t* buffer) {
  // Counted before the switch, so unknown commands are included.
  ++state_.commands;
  switch (command) {
    case kIdentify:
      return state_.identification;
    case kStop:
      ++state_.closes;
      state_.started = 0;
      break;
    case kStart:
      state_.started = 1;
      break;
    case kFrame: {
      ++state_.frames;
      // A parameter of 600 is cut to 512, and a negative one or a null buffer gives 0. Clearing
      // first keeps a short frame from showing old levels.
      const std::int32_t length = buffer != nullptr ? std::clamp(parameter, 0, kFrameSize) : 0;
      std::memset(state_.lastFrame, 0, sizeof state_.lastFrame);
      if (length > 0) std::memcpy(state_.lastFrame, buffer, static_cast<std::size_t>(length));
      state_.lastFrameLength = length;
      break;
    }
    case kKeepAlive:
      ++state_.keepAlives;
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace dmx::sim
