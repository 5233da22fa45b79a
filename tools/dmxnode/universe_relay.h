// Gets the latest universe to OLA however fast frames arrive and however slow OLA answers: one
// update is in flight at a time, and a frame that arrives meanwhile replaces the one waiting.
// A slow OLA therefore skips intermediate frames, never the latest levels, and nothing queues
// up. After a lost connection the latest levels are sent again as soon as it is back, and an
// update OLA refused is held until Retry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "tools/common/frame_check.h"

namespace dmx::dmxnode {

using tools::Levels;

class UniverseRelay {
 public:
  // Hands one update to OLA; its answer comes back through Answered.
  using Send = std::function<void(const Levels&)>;

  explicit UniverseRelay(Send send) : send_(std::move(send)) {}

  // A valid frame arrived.
  void Offer(const Levels& levels);

  void LinkUp();
  // Whatever was in flight is lost with the connection; the latest levels go again on LinkUp.
  void LinkDown();

  // OLA's answer to the update in flight. A refusal holds the latest levels until Retry.
  void Answered(bool accepted);
  void Retry();

  // Whether OLA has acknowledged the latest levels (trivially so before the first frame).
  bool Delivered() const { return !waiting_ && !inFlight_; }
  bool Holding() const { return holding_; }

  std::uint64_t Sent() const { return sent_; }
  std::uint64_t Accepted() const { return accepted_; }

 private:
  void Pump();

  Send send_;
  std::optional<Levels> latest_;
  bool linked_ = false;
  bool waiting_ = false;  // the latest levels have not been handed over yet
  bool inFlight_ = false;
  bool holding_ = false;
  std::uint64_t sent_ = 0;
  std::uint64_t accepted_ = 0;
};

}  // namespace dmx::dmxnode
