// Arbitrary datagrams reaching dmxnode, from a sender it takes or not, polled or not: only a
// well-formed frame from a sender it takes reaches the universe, with exactly its levels, and
// only the polled host's answers count as answers. The first byte chooses the sender.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "tools/dmxnode/incoming_datagram.h"
#include "tools/dmxnode/poll_tracker.h"
#include "tools/dmxnode/universe_relay.h"

namespace dmx::fuzz {
namespace {

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool accepted = (data[0] & 1) != 0;
  const bool polled = (data[0] & 2) != 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  std::optional<dmxnode::Levels> forwarded;
  dmxnode::UniverseRelay relay([&](const dmxnode::Levels& levels) { forwarded = levels; });
  relay.LinkUp();
  dmxnode::PollTracker tracker({"127.0.0.1"}, std::chrono::milliseconds(100));
  const tools::Endpoint sender{polled ? "127.0.0.1" : "127.0.0.2", 4000};
  const auto now = dmxnode::PollTracker::Clock::now();

  const dmxnode::IncomingDatagram datagram = dmxnode::SortDatagram(bytes, accepted, polled);
  switch (datagram.kind) {
    case dmxnode::DatagramKind::kIgnored:
      if (accepted) std::abort();
      break;
    case dmxnode::DatagramKind::kFrame:
      if (!accepted || bytes.size() != 521) std::abort();
      relay.Offer(datagram.frame.levels);
      if (!forwarded || !std::equal(forwarded->begin(), forwarded->end(), bytes.begin() + 9)) {
        std::abort();
      }
      tracker.FrameFrom(sender, now);
      break;
    case dmxnode::DatagramKind::kPollAnswer:
      if (!accepted || !polled || bytes.size() < 4) std::abort();
      tracker.AnswerFrom(sender, datagram.answer, now);
      break;
    case dmxnode::DatagramKind::kMalformed:
      if (!accepted || datagram.frame.problem.empty()) std::abort();
      break;
  }
  tracker.Due(now + std::chrono::seconds(1));
  tracker.TakeNotes();
  return 0;
}

}  // namespace
}  // namespace dmx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return dmx::fuzz::TestOneInput(data, size);
}
