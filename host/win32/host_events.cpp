/*
 * Maps the host's event calls onto the Windows message loop and its scripted answers onto the
 * scripted windows, with a dialog's values and hold time joined in one WindowAnswer.
 */
#include "host/host_events.h"

#include "host/win32/scripted_windows.h"
#include "platform/win32/message_loop.h"

namespace dmx::host {

void RunEventsFor(std::uint32_t milliseconds) {
  win32::RunMessageLoopFor(milliseconds);
}

void RunPendingEvents() {
  win32::DispatchPendingMessages();
}

void AnswerNextBox(std::uint32_t milliseconds) {
  QueueBoxAnswer(milliseconds);
}

void AnswerNextDialogClose(const std::vector<std::pair<std::string, std::string>>& values,
                           std::uint32_t holdMs) {
  QueueDialogAnswer(WindowAnswer{values, holdMs});
}

}  // namespace dmx::host
