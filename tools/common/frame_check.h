// Checking a received frame datagram: the tag "ESDD", the constant bytes 0x00 0x01 0x01, the
// channel count 512 low byte first, then the levels of channels 1 to 512.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dmx::tools {

inline constexpr std::size_t kChannelCount = 512;
inline constexpr std::size_t kFrameHeaderLength = 9;
inline constexpr std::size_t kFrameLength = kFrameHeaderLength + kChannelCount;

// Levels of channels 1..512; index 0 is channel 1.
using Levels = std::array<std::uint8_t, kChannelCount>;

struct FrameCheck {
  bool valid = false;
  Levels levels{};      // when valid
  std::string problem;  // when not valid: everything that is wrong, on one line
};

FrameCheck CheckFrame(std::span<const std::uint8_t> datagram);

}  // namespace dmx::tools
