#include "cardout/isa_card.h"

namespace dmx::cardout {
std::int32_t FindIsaCard(PortIo& ports) {
  for (std::int32_t base : kIsaCandidateBases) {
    WriteCardMemory(ports, base, kProbeAddress, kProbeValue);
    // The write has left the probe address latched, so the data register can be read directly.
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

}  // namespace dmx::cardout
