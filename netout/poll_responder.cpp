#include "netout/poll_responder.h"

namespace dmx::netout {

std::span<const std::uint8_t> PollAnswer(std::uint8_t replySelector) {
  if (replySelector == 0) return kAcknowledgement;
  return kPollReply;
}

}  // namespace dmx::netout
