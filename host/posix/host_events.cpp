#include "host/host_events.h"

#include "platform/posix_system/event_loop.h"
#include "platform/posix_system/user_interface.h"

namespace dmx::host {

void RunEventsFor(std::uint32_t milliseconds) {
  posix_system::RunEventLoopFor(milliseconds);
}

void RunPendingEvents() {
  posix_system::DispatchPendingEvents();
}

void AnswerNextBox(std::uint32_t milliseconds) {
  posix_system::QueueBoxAnswer(milliseconds);
}

void AnswerNextDialogClose(const std::vector<std::pair<std::string, std::string>>& values,
                           std::uint32_t holdMs) {
  posix_system::QueueDialogAnswer(posix_system::DialogAnswer{values, holdMs});
}

}  // namespace dmx::host
