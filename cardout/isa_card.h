// The ISA cards' register window (base+0 address low byte, base+1 high byte, base+2 data at the
// latched address, base+3 control) and the routines on it. None of them catches anything.
#pragma once

#include <array>
#include <cstdint>

#include "cardout/port_io.h"

namespace dmx::cardout {

inline constexpr std::array<std::int32_t, 4> kIsaCandidateBases = {256, 288, 320, 352};
inline constexpr std::int32_t kCardIdAddress = 1017;
inline constexpr std::int32_t kProbeAddress = 1023;
inline constexpr std::uint8_t kProbeValue = 170;
inline constexpr std::int32_t kDmxLevelsAddress = 1024;

// Latches a card memory address: low byte first; an address whose high byte exceeds 255 raises
// 6 after the low byte has been written.
inline void LatchCardAddress(PortIo& ports, std::int32_t base, std::int32_t address) {
  ports.Write(RegisterPort(base, 0), static_cast<std::uint8_t>(address & 255));
  const std::int32_t high = address / 256;
  if (high < 0 || high > 255) [[unlikely]] {
    RaiseOverflow();
  }
  ports.Write(RegisterPort(base, 1), static_cast<std::uint8_t>(high));
}

// Inline, as the firmware upload and every ISA frame go through them byte by byte.
inline void WriteCardMemory(PortIo& ports, std::int32_t base, std::int32_t address,
                            std::uint8_t value) {
  LatchCardAddress(ports, base, address);
  ports.Write(RegisterPort(base, 2), value);
}

inline std::uint8_t ReadCardMemory(PortIo& ports, std::int32_t base, std::int32_t address) {
  LatchCardAddress(ports, base, address);
  return ports.Read(RegisterPort(base, 2));
}

// The first candidate base whose probe cell gives back what was written to it, or 0.
std::int32_t FindIsaCard(PortIo& ports);

void ReadBaseRegister(PortIo& ports, std::int32_t base);
void ClearBaseRegister(PortIo& ports, std::int32_t base);
void ReadControlRegister(PortIo& ports, std::int32_t base);
void WriteControlRegister(PortIo& ports, std::int32_t base);

}  // namespace dmx::cardout
