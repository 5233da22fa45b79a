// Watching the plug-in on one host with polls. The plug-in answers on the socket it sends its
// frames from, whose port the system chose, so the port is learned from its frames; a poll goes
// there at once and then every interval. Notes for the log say what it answered (when that is
// new), when it fell silent (neither a frame nor an answer for three intervals) and when it is
// heard again.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/datagram_socket.h"
#include "tools/common/poll_answer.h"

namespace dmx::dmxnode {

class PollTracker {
 public:
  using Clock = std::chrono::steady_clock;

  // `addresses`: the numeric addresses of the polled host.
  PollTracker(std::vector<std::string> addresses, std::chrono::milliseconds interval);

  bool Watches(const std::string& address) const;

  // A valid frame from a watched address: its port is where polls go, and it is a sign of life.
  void FrameFrom(const tools::Endpoint& sender, Clock::time_point now);
  void AnswerFrom(const tools::Endpoint& sender, const tools::PollAnswer& answer,
                  Clock::time_point now);

  // Where to send a poll now, if one is due; also notes a silence that has just begun.
  std::optional<tools::Endpoint> Due(Clock::time_point now);

  // The node name of the latest poll reply; empty when none came.
  const std::string& NodeName() const { return nodeName_; }

  // The notes since the last call, oldest first.
  std::vector<std::string> TakeNotes();

 private:
  void Heard(Clock::time_point now);

  std::vector<std::string> addresses_;
  std::chrono::milliseconds interval_;
  std::optional<tools::Endpoint> target_;
  Clock::time_point nextPoll_;
  Clock::time_point lastHeard_;
  bool silent_ = false;
  std::string lastAnswer_;
  std::string nodeName_;
  std::vector<std::string> notes_;
};

}  // namespace dmx::dmxnode
