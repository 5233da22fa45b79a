// dmxhost.exe's answers to the windows the plug-ins open on its thread, given the way a person
// gives them: through the windows themselves.
//
// A thread timer watches the host thread's windows while its message loop runs (between
// statements, during @wait and inside every modal window). A message box is printed as
//   MessageBox "TITLE": TEXT
// and acknowledged with its OK button, at once or after the time an @box answer gives; a dialog
// is printed as Dialog "CAPTION" shown, gets the control values of the next @dialog answer set
// through its control windows and is closed with the system's close command, then printed as
// closed, or close refused when it stays open. A refused close with no further answer ends the
// dialog (Dialog "CAPTION" abandoned: no further answer). A window without a queued answer is
// left to the person at the screen when the host is interactive, and otherwise answered as if
// an empty answer had been queued: boxes acknowledged at once, dialogs closed unedited.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace dmx::host {

struct WindowAnswer {
  // For a dialog: "optType" with "2" clicks option 2, "txtIP" with "10.0.0.5" sets the text.
  std::vector<std::pair<std::string, std::string>> values;
  // A box stays up, a dialog stays open before its close, for this long.
  std::uint32_t waitMs = 0;
};

// Starts watching the thread's windows; the lines go to `transcript`.
void StartScriptedWindows(std::FILE* transcript, bool interactive);
void StopScriptedWindows();

void QueueBoxAnswer(std::uint32_t waitMs);
void QueueDialogAnswer(const WindowAnswer& answer);

}  // namespace dmx::host
