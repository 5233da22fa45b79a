// The record of the open interface and the channel image's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dmx::cardout {

// Interface types, the values of CardType.
namespace card_type {
inline constexpr std::uint8_t kIsa1512AB = 1;
inline constexpr std::uint8_t kIsa1512C = 2;
inline constexpr std::uint8_t kUsb = 3;
inline constexpr std::uint8_t kPcCard = 4;
inline constexpr std::uint8_t kPci = 5;
inline constexpr std::uint8_t kParallel = 6;
}  // namespace card_type

// Channel n (1..512) at index n - 1; the last index belongs to no channel.
inline constexpr std::size_t kChannelSlots = 513;
inline constexpr std::size_t kChannels = 512;

struct PortStateRecord {
  std::uint8_t ActiveType = 0;     // 0: nothing open; else the type open or being opened
  std::int64_t PerfFrequency = 0;  // counts per second of the counter
  std::int32_t CardAddress = 0;    // ISA base, or the PC-card / PCI address; 0: none
  bool UsbOpen = false;
  std::int32_t DeviceHandle = 0;  // keeps its value after being closed
  // DeviceHandle was opened here and is not closed yet; only then does ClosePort close it. An
  // opening that fails with ActiveType set leaves DeviceHandle at 0 (on Linux the host's
  // standard input) or at a number closed long ago that may now belong to something else.
  bool DeviceHandleOpen = false;
  std::int32_t ParallelAddress = 0;
  std::int32_t ParallelWait = 0;    // handshake wait in microseconds
  std::uint8_t KeepAliveCount = 0;  // USB frames since the last keep-alive
};

}  // namespace dmx::cardout
