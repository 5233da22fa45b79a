/*
 * Models the port as three consecutive registers, selected by their offset from the base. Read and
 * Write send every offset other than 0 and 1 to the control register, so a caller has to ask
 * Decodes first. A data write only latches the byte; a later control write hands it to the
 * decoder, provided the configured status lines show a connected interface.
 */
#include "sim/parallel_port.h"

#include <algorithm>

namespace dmx::sim {
namespace {

constexpr std::uint32_t kData = 0;
constexpr std::uint32_t kStatus = 1;
constexpr std::uint8_t kReady = 0xD0;  // not busy (bit 7), acknowledge and select (6, 4)
constexpr std::uint8_t kBusy = 0x50;
constexpr std::uint8_t kAbsent = 0x00;
constexpr std::uint8_t kSelectLines = 0x50;
constexpr std::uint8_t kStrobe = 0x01;

}  // namespace

void ParallelPort::SetStatus(std::int32_t mode, std::int32_t busyPolls) {
  mode_ = mode;
  // The busy count applies to ready mode only, and a negative one becomes 0. With 3, the next
  // three status reads return kBusy and the fourth returns kReady.
  busyPolls_ = mode == DMXSIM_PARALLEL_READY ? std::max(busyPolls, 0) : 0;
}

void ParallelPort::SetStatusByte(std::uint8_t status) {
  mode_ = DMXSIM_PARALLEL_FIXED;
  fixedStatus_ = status;
  busyPolls_ = 0;
}

bool ParallelPort::Decodes(std::uint32_t port) const {
  const auto base = static_cast<std::uint32_t>(base_);
  // Comparing the difference avoids the overflow that base + kRegisters could have. The default
  // base 0x378 covers 0x378 to 0x37A.
  return port >= base && port - base < kRegisters;
}

bool ParallelPort::Connected() const {
  switch (mode_) {
    case DMXSIM_PARALLEL_READY:
    case DMXSIM_PARALLEL_BUSY:
      return true;
    case DMXSIM_PARALLEL_FIXED:
      // Either select line is enough: 0x10 counts as connected, 0x80 alone does not.
      return (fixedStatus_ & kSelectLines) != 0;
    default:
      return false;
  }
}

std::uint8_t ParallelPort::Status() {
  ++statusReads_;
  switch (mode_) {
    case DMXSIM_PARALLEL_READY:
      if (busyPolls_ > 0) {
        --busyPolls_;
        return kBusy;
      }
      return kReady;
    case DMXSIM_PARALLEL_BUSY:
      return kBusy;
    case DMXSIM_PARALLEL_FIXED:
      return fixedStatus_;
    default:
      return kAbsent;
  }
}

std::uint8_t ParallelPort::Read(std::uint32_t port) {
  switch (port - static_cast<std::uint32_t>(base_)) {
    case kData:
      return data_;
    case kStatus:
      return Status();
    default:
      return control_;
  }
}

void ParallelPort::Write(std::uint32_t port, std::uint8_t value) {
  switch (port - static_cast<std::uint32_t>(base_)) {
    case kData:
      data_ = value;
      break;
    case kStatus:
      break;  // input lines
    default: {
      // Bit 0 drives the strobe line inverted; the interface takes the byte as the pulse ends,
      // so a transfer that finds the bit already set still delivers its byte exactly once.
      const bool pulseEnds = (control_ & kStrobe) != 0 && (value & kStrobe) == 0;
      // The old value must be compared before it is replaced here. Writing 1 and then 0 delivers
      // the latched byte once, and a further 0 delivers nothing.
      control_ = value;
      if (pulseEnds && Connected()) decoder_.Take(data_);
      break;
    }
  }
}

DmxSimParallelState ParallelPort::State() const {
  DmxSimParallelState state{};
  state.base = base_;
  state.mode = mode_;
  state.statusReads = statusReads_;
  state.bytes = decoder_.ByteCount();
  state.commands = decoder_.CommandCount();
  std::copy(decoder_.Levels().begin(), decoder_.Levels().end(), state.levels);
  return state;
}

}  // namespace dmx::sim
