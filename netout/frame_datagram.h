// The frame datagram: "ESDD", three constant bytes, the channel count 512 low byte first, then
// the levels of channels 1 to 512.
#pragma once

#include <array>
#include <cstdint>

namespace dmx::netout {

inline constexpr std::size_t kUniverseSize = 513;  // index = channel number, 0 never sent
inline constexpr std::size_t kFrameHeaderSize = 9;
inline constexpr std::size_t kFrameSize = kFrameHeaderSize + 512;

using Universe = std::array<std::uint8_t, kUniverseSize>;
using Frame = std::array<std::uint8_t, kFrameSize>;

inline constexpr std::array<std::uint8_t, kFrameHeaderSize> kFrameHeader = {
    0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};

// A frame buffer with the header in place, ready for FillFrame.
Frame NewFrame();

// Copies channels 1..512 of `universe` behind the header; the header is left as it is.
void FillFrame(const Universe& universe, Frame& frame);

}  // namespace dmx::netout
