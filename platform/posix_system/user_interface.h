// The user interface of the platform library: one service for every plug-in in the process,
// with a backend the host chooses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/com_types.h"
#include "base/exports.h"
#include "platform/ui_service.h"

namespace dmx::posix_system {

enum class UiBackend {
  kNonInteractive,  // print each window and acknowledge it at once; dialogs close unedited
  kScripted,        // answers queued by the host; without one, as kNonInteractive
  kTerminal,        // a person at the terminal
};

// Control values for one close of a dialog: "optType" with "2" selects option 2,
// "txtIP" with "10.0.0.5" sets the text.
struct DialogAnswer {
  std::vector<std::pair<std::string, std::string>> values;
  // How long the dialog stays open before this close, the event loop running meanwhile.
  std::uint32_t waitMs = 0;
};

// Each window goes to a queued answer for its kind first (a message box or a dialog close),
// otherwise to the selected backend. The scripted and non-interactive windows are printed, in
// order, as
//   MessageBox "TITLE": TEXT
//   Dialog "CAPTION" shown / closed / close refused
// A close refused with no further answer hands the dialog to the terminal when that backend is
// selected; otherwise the dialog ends ("Dialog "CAPTION" abandoned: no further answer"), since
// nobody could correct it, and its values stay as Unload left them.
DMX_PLATFORM_API platform::UiService& UserInterface();
DMX_PLATFORM_API void SelectUiBackend(UiBackend backend);
DMX_PLATFORM_API UiBackend SelectedUiBackend();
// Where the non-interactive and scripted backends print what is shown (standard output
// unless set).
DMX_PLATFORM_API void SetUiTranscript(std::FILE* stream);
// Scripted answers: the next message box stays up while the event loop runs for `waitMs`;
// the next close of a dialog sets these values first.
DMX_PLATFORM_API void QueueBoxAnswer(std::uint32_t waitMs);
DMX_PLATFORM_API void QueueDialogAnswer(const DialogAnswer& answer);
DMX_PLATFORM_API void ClearUiAnswers();

}  // namespace dmx::posix_system
