#include "cardout/isa_card.h"

namespace dmx::card {
namespace {

void LatchAddress(PortIo& ports, std::int32_t base, std::int32_t address) {
  ports.Write(RegisterPort(base, 0), static_cast<std::uint8_t>(address & 255));
  std::int32_t high = address / 256;
  if (high < 0 || high > 255) throw Overflow();
  ports.Write(RegisterPort(base, 1), static_cast<std::uint8_t>(high));
}

}  // namespace

void WriteCardMemory(PortIo& ports, std::int32_t base, std::int32_t address, std::uint8_t value) {
  LatchAddress(ports, base, address);
  ports.Write(RegisterPort(base, 2), value);
}

std::uint8_t ReadCardMemory(PortIo& ports, std::int32_t base, std::int32_t address) {
  LatchAddress(ports, base, address);
  return ports.Read(RegisterPort(base, 2));
}

std::int32_t FindIsaCard(PortIo& ports) {
  for (std::int32_t base : kIsaCandidateBases) {
    WriteCardMemory(ports, base, kProbeAddress, kProbeValue);
    if (ports.Read(RegisterPort(base, 2)) == kProbeValue) return base;
  }
  return 0;
}

void ReadBaseRegister(PortIo& ports, std::int32_t base) {
  ports.Read(RegisterPort(base, 0));
}

void ClearBaseRegister(PortIo& ports, std::int32_t base) {
  ports.Write(RegisterPort(base, 0), 0);
}

void ReadControlRegister(PortIo& ports, std::int32_t base) {
  ports.Read(RegisterPort(base, 3));
}

void WriteControlRegister(PortIo& ports, std::int32_t base) {
  ports.Write(RegisterPort(base, 3), 0);
}

}  // namespace dmx::card
