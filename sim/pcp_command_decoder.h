// What the DMXPCP interface makes of the bytes it takes: ESC commands, and the 256 levels
// that "d" sets.
#pragma once

#include <array>
#include <cstdint>

#include "sim/bounded_log.h"
#include "sim/dmxsim.h"

namespace dmx::sim {

class PcpCommandDecoder {
 public:
  void Take(std::uint8_t byte);

  const BoundedLog<std::uint8_t>& Bytes() const { return bytes_; }
  const BoundedLog<DmxSimParallelCommand>& Commands() const { return commands_; }
  std::int32_t ByteCount() const { return byteCount_; }
  std::int32_t CommandCount() const { return commandCount_; }
  const std::array<std::uint8_t, 256>& Levels() const { return levels_; }

 private:
  enum class Expect { kEscape, kLetter, kArgument };

  void Complete();

  Expect expect_ = Expect::kEscape;
  DmxSimParallelCommand pending_{};
  std::uint8_t argumentsWanted_ = 0;
  BoundedLog<std::uint8_t> bytes_;
  BoundedLog<DmxSimParallelCommand> commands_;
  std::int32_t byteCount_ = 0;
  std::int32_t commandCount_ = 0;
  std::array<std::uint8_t, 256> levels_{};
};

}  // namespace dmx::sim
