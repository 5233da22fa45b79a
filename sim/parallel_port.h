// A PC parallel port (data, status and control registers) with the DMXPCP interface on it:
// the status lines as configured, and the data byte taken at the end of each strobe pulse.
#pragma once

#include <cstdint>

#include "sim/dmxsim.h"
#include "sim/pcp_command_decoder.h"

namespace dmx::sim {

class ParallelPort {
 public:
  static constexpr std::int32_t kDefaultBase = 0x378;
  static constexpr std::uint32_t kRegisters = 3;

  std::int32_t Base() const { return base_; }
  void SetBase(std::int32_t base) { base_ = base; }
  void SetStatus(std::int32_t mode, std::int32_t busyPolls);
  void SetStatusByte(std::uint8_t status);
  void SetControl(std::uint8_t control) { control_ = control; }

  bool Decodes(std::uint32_t port) const;
  std::uint8_t Read(std::uint32_t port);
  void Write(std::uint32_t port, std::uint8_t value);

  const PcpCommandDecoder& Decoder() const { return decoder_; }
  DmxSimParallelState State() const;

 private:
  bool Connected() const;
  std::uint8_t Status();

  std::int32_t base_ = kDefaultBase;
  std::int32_t mode_ = DMXSIM_PARALLEL_ABSENT;
  std::int32_t busyPolls_ = 0;
  std::uint8_t fixedStatus_ = 0;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  std::int32_t statusReads_ = 0;
  PcpCommandDecoder decoder_;
};

}  // namespace dmx::sim
