#include "tools/dmxnode/incoming_datagram.h"

namespace dmx::dmxnode {

IncomingDatagram SortDatagram(std::span<const std::uint8_t> bytes, bool accepted, bool polled) {
  IncomingDatagram datagram;
  if (!accepted) return datagram;
  if (polled) {
    tools::PollAnswer answer = tools::DecodePollAnswer(bytes);
    if (answer.kind != tools::AnswerKind::kUnexpected) {
      datagram.kind = DatagramKind::kPollAnswer;
      datagram.answer = std::move(answer);
      return datagram;
    }
  }
  datagram.frame = tools::CheckFrame(bytes);
  datagram.kind = datagram.frame.valid ? DatagramKind::kFrame : DatagramKind::kMalformed;
  return datagram;
}

}  // namespace dmx::dmxnode
