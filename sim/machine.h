// The one simulated machine of the process: its hardware and its record, behind one lock,
// created at first use from DMXSIM_CONFIG, DMXSIM_RECORD and DMXSIM_SUMMARY.
#pragma once

#include <cstdint>
#include <mutex>

#include "sim/hardware.h"
#include "sim/record.h"

namespace dmx::sim {

class Machine {
 public:
  // Never destroyed, so calls that arrive while the process exits still find it.
  static Machine& Instance();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

  Hardware& Parts() { return hardware_; }
  Record& History() { return record_; }
  void Reset();

  // The buses: each access or call is recorded.
  std::uint8_t ReadPort(std::uint32_t port);
  void WritePort(std::uint32_t port, std::uint8_t value);
  // Through the port library with a driver of its own: lost while that driver is not open.
  std::uint8_t InpOutReadPort(std::uint32_t port);
  void InpOutWritePort(std::uint32_t port, std::uint8_t value);
  std::int32_t InpOutDriverQuery();
  std::int32_t RunUsbCommand(std::int32_t command, std::int32_t parameter,
                             const std::uint8_t* buffer);
  void CallLibrary(std::int32_t function, std::int32_t cardAddress, std::int32_t a, std::int32_t b);
  void SendLibraryFrame(std::int32_t cardAddress, const std::int32_t* levels);
  bool OpenDevice(std::int32_t device, std::int32_t handle);
  bool RequestDevice(std::int32_t device, std::int32_t handle, std::uint32_t code,
                     std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                     std::uint32_t& bytesReturned);
  void CloseDevice(std::int32_t device, std::int32_t handle);

 private:
  Machine();

  std::mutex mutex_;
  Hardware hardware_;
  Record record_;
};

}  // namespace dmx::sim
