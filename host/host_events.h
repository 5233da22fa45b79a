// What a script's statements ask of the system between the calls: running the event loop, and
// answering the next windows the plug-ins show. Linux: the platform library's event loop and
// scripted answers; Windows: the thread's message loop, with the host finding and pressing the
// plug-ins' windows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dmx::host {

// Runs the event loop for about `milliseconds`.
void RunEventsFor(std::uint32_t milliseconds);
// Handles what is due by now without waiting.
void RunPendingEvents();
// The next message box stays up for `milliseconds` with the loop running, then is acknowledged.
void AnswerNextBox(std::uint32_t milliseconds);
// The next close of a dialog sets these controls first, after the dialog has been open for
// `holdMs` with the loop running.
void AnswerNextDialogClose(const std::vector<std::pair<std::string, std::string>>& values,
                           std::uint32_t holdMs);

}  // namespace dmx::host
