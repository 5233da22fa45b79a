// The host's side of the windows a plug-in shows on Windows: the host finds them on its own
// thread, prints them as the Linux host does, and answers them as the script asks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace dmx::host {

struct DialogAnswer {
  std::vector<std::pair<std::string, std::string>> values;
  // How long the dialog stays open before this close, the event loop running meanwhile.
  std::uint32_t waitMs = 0;
};

// Once, before the script runs. `interactive`: a person at a console answers what no script
// answer is queued for; otherwise such a box is printed and acknowledged at once.
void StartScriptedWindows(std::FILE* transcript, bool interactive);
void QueueBoxAnswer(std::uint32_t milliseconds);
void QueueDialogAnswer(const DialogAnswer& answer);

}  // namespace dmx::host
