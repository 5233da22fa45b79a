#include "tools/dmxnode/poll_tracker.h"

#include <algorithm>
#include <utility>

namespace dmx::dmxnode {
namespace {

constexpr int kSilentAfterIntervals = 3;

}  // namespace

PollTracker::PollTracker(std::vector<std::string> addresses, std::chrono::milliseconds interval)
    : addresses_(std::move(addresses)), interval_(interval) {}

bool PollTracker::Watches(const std::string& address) const {
  return std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
}

void PollTracker::FrameFrom(const tools::Endpoint& sender, Clock::time_point now) {
  if (!Watches(sender.address)) return;
  if (!target_ || *target_ != sender) {
    // A plug-in that reopened its socket sends, and answers, from a new port.
    if (!target_) {
      notes_.push_back("polling " + sender.Text() + " every " + std::to_string(interval_.count()) +
                       " ms");
    } else {
      notes_.push_back("the plug-in on " + sender.address + " now sends from port " +
                       std::to_string(sender.port) + "; polling there");
    }
    target_ = sender;
    nextPoll_ = now;
  }
  Heard(now);
}

void PollTracker::AnswerFrom(const tools::Endpoint& sender, const tools::PollAnswer& answer,
                             Clock::time_point now) {
  if (!Watches(sender.address)) return;
  Heard(now);
  if (answer.kind == tools::AnswerKind::kPollReply) nodeName_ = answer.nodeName;
  std::string description = tools::DescribePollAnswer(answer);
  if (description != lastAnswer_) {
    notes_.push_back("poll answer from " + sender.Text() + ": " + description);
    lastAnswer_ = std::move(description);
  }
}

std::optional<tools::Endpoint> PollTracker::Due(Clock::time_point now) {
  if (!target_) return std::nullopt;
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastHeard_);
  if (!silent_ && quiet >= kSilentAfterIntervals * interval_) {
    silent_ = true;
    // Whatever answers after a silence may be another plug-in: its answer is news again.
    lastAnswer_.clear();
    notes_.push_back(target_->Text() + " fell silent: no frame and no poll answer for " +
                     std::to_string(quiet.count()) + " ms");
  }
  if (now < nextPoll_) return std::nullopt;
  nextPoll_ = now + interval_;
  return target_;
}

std::vector<std::string> PollTracker::TakeNotes() {
  return std::exchange(notes_, {});
}

void PollTracker::Heard(Clock::time_point now) {
  lastHeard_ = now;
  // Only Due sets silent_, and only with a target, so target_ is there to be named.
  if (silent_) {
    silent_ = false;
    notes_.push_back(target_->Text() + " is heard again");
  }
}

}  // namespace dmx::dmxnode
