// What an arriving datagram is to the node: a frame for the universe, the polled plug-in's
// answer to a poll, something malformed, or a datagram from a sender it does not take.
#pragma once

#include <cstdint>
#include <span>

#include "tools/common/frame_check.h"
#include "tools/common/poll_answer.h"

namespace dmx::dmxnode {

enum class DatagramKind { kFrame, kPollAnswer, kMalformed, kIgnored };

struct IncomingDatagram {
  DatagramKind kind = DatagramKind::kIgnored;
  tools::FrameCheck frame;   // kFrame: the levels; kMalformed: what is wrong
  tools::PollAnswer answer;  // kPollAnswer
};

// `accepted`: the sender may drive the universe; `polled`: it is the host the node polls, whose
// answers arrive on the same socket as the frames.
IncomingDatagram SortDatagram(std::span<const std::uint8_t> bytes, bool accepted, bool polled);

}  // namespace dmx::dmxnode
