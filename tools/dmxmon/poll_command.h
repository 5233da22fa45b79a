// dmxmon poll: sends one poll to a plug-in's socket and shows the answer.
#pragma once

#include <cstdint>
#include <string>

namespace dmx::dmxmon {

struct PollOptions {
  std::string host;
  std::uint16_t port = 0;
  std::uint8_t selector = 1;  // 0 asks for the acknowledgement, anything else for the poll reply
  int timeoutMs = 2000;
};

// Status 0 when a well-formed answer of the kind asked for arrived; kExitNoData when none
// arrived within the timeout or the answer was something else; kExitSocket when the poll could
// not be sent.
int RunPoll(const PollOptions& options);

}  // namespace dmx::dmxmon
