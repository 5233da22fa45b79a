/*
 * Decodes a byte stream with a three-state machine that waits for an escape, a letter, then that
 * letter's arguments. Its state lasts between calls to Take, so a command may arrive in pieces.
 */
#include "sim/pcp_command_decoder.h"

namespace dmx::sim {
namespace {

constexpr std::uint8_t kEscape = 27;

std::uint8_t ArgumentsOf(std::uint8_t letter) {
  return letter == 'C' || letter == 'd' ? 2 : 0;
}

}  // namespace

void PcpCommandDecoder::Take(std::uint8_t byte) {
  bytes_.Add(byte);
  ++byteCount_;
  switch (expect_) {
    case Expect::kEscape:
      // A byte outside a command is kept among the bytes only.
      if (byte == kEscape) expect_ = Expect::kLetter;
      break;
    case Expect::kLetter:
      // Starting afresh resets argumentCount, which is the index for the next argument.
      pending_ = DmxSimParallelCommand{byte, 0, {0, 0}};
      argumentsWanted_ = ArgumentsOf(byte);
      if (argumentsWanted_ == 0) {
        Complete();
      } else {
        expect_ = Expect::kArgument;
      }
      break;
    case Expect::kArgument:
      pending_.arguments[pending_.argumentCount++] = byte;
      if (pending_.argumentCount == argumentsWanted_) Complete();
      break;
  }
}

void PcpCommandDecoder::Complete() {
  // The bytes 27, 'd', 5, 200 set levels_[5] to 200; a byte index cannot exceed the 256 entries.
  if (pending_.letter == 'd') levels_[pending_.arguments[0]] = pending_.arguments[1];
  commands_.Add(pending_);
  ++commandCount_;
  expect_ = Expect::kEscape;
}

}  // namespace dmx::sim
