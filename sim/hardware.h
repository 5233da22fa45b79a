// Everything plugged into the simulated machine, with the port space that decodes to it.
// Copyable, so a configuration can be tried on a copy and kept only when all of it applies.
#pragma once

#include <cstdint>
#include <map>

#include "sim/card_library.h"
#include "sim/device_driver.h"
#include "sim/inpout_driver.h"
#include "sim/isa_card.h"
#include "sim/parallel_port.h"
#include "sim/usb_interface.h"

namespace dmx::sim {

class Hardware {
 public:
  // A port nobody decodes reads 0xFF and drops writes.
  std::uint8_t ReadPort(std::uint32_t port);
  void WritePort(std::uint32_t port, std::uint8_t value);

  // These raise SimError for what cannot be plugged in.
  void AddCard(std::int32_t base, std::int32_t model);
  IsaCard& Card(std::int32_t base);
  void SetParallelBase(std::int32_t base);
  DeviceDriver& Device(std::int32_t device);

  ParallelPort& Parallel() { return parallel_; }
  UsbInterface& Usb() { return usb_; }
  CardLibrary& Library() { return library_; }
  InpOutDriver& InpOut() { return inpOut_; }

 private:
  std::map<std::int32_t, IsaCard> cards_;
  ParallelPort parallel_;
  UsbInterface usb_;
  CardLibrary library_;
  InpOutDriver inpOut_;
  DeviceDriver pcCard_{DMXSIM_DEVICE_PCCARD};
  DeviceDriver pci_{DMXSIM_DEVICE_PCI};
};

}  // namespace dmx::sim
