/*
 * Sorts one datagram: a sender not accepted stays kIgnored with its bytes unread, a polled host's
 * bytes are tried as a poll answer first, and what is no answer is checked as a frame.
 */
#include "tools/dmxnode/incoming_datagram.h"

namespace dmx::node {

IncomingDatagram SortDatagram(std::span<const std::uint8_t> bytes, bool accepted, bool polled) {
  IncomingDatagram datagram;
  if (!accepted) return datagram;
  if (polled) {
    mon::PollAnswer answer = mon::DecodePollAnswer(bytes);
    if (answer.kind != mon::AnswerKind::kUnexpected) {
      datagram.kind = DatagramKind::kPollAnswer;
      datagram.answer = std::move(answer);
      return datagram;
    }
  }
  datagram.frame = mon::CheckFrame(bytes);
  datagram.kind = datagram.frame.valid ? DatagramKind::kFrame : DatagramKind::kMalformed;
  return datagram;
}

}  // namespace dmx::node
