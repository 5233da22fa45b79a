/*
 * Presents message boxes and dialogs from queued answers, at the terminal, or as transcript lines
 * with nobody to answer. The way is chosen per call: a queued answer goes first, then the selected
 * backend decides. Everything shares one UiState, so answers must be queued before the code that
 * opens the window runs.
 */
#include "platform/posix/user_interface.h"

#include <deque>
#include <stdexcept>
#include <string>

#include "platform/posix/terminal_ui.h"

namespace dmx::posix {
namespace {

struct UiState {
  UiBackend backend = UiBackend::kNonInteractive;
  std::FILE* transcript = nullptr;
  std::deque<std::uint32_t> boxAnswers;
  std::deque<DialogAnswer> dialogAnswers;
};

UiState& State() {
  // Never deleted, so it remains usable while other static objects are destroyed at exit.
  static auto* state = new UiState();
  return *state;
}

std::FILE* Transcript() { return State().transcript != nullptr ? State().transcript : stdout; }

void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), Transcript());
  std::fputc('\n', Transcript());
  std::fflush(Transcript());
}

// Applies scripted control values: an option by its index, a text as given.
void ApplyAnswer(const DialogAnswer& answer, FormControls& controls) {
  for (const auto& [name, value] : answer.values) {
    bool applied = false;
    // The search goes on after a match because several option buttons may share a name and differ
    // by index. The value "2" selects the button with index 2, while "02" selects none, since the
    // texts are compared.
    for (const auto& control : controls.Description().controls) {
      if (control.name != name) continue;
      if (control.kind == ControlKind::kTextBox) {
        controls.SetText(name, value);
        applied = true;
      } else if (control.kind == ControlKind::kOptionButton && std::to_string(control.index) == value) {
        controls.SetValue(name, control.index, true);
        applied = true;
      }
    }
    if (!applied) {
      PrintLine("Dialog \"" + controls.Description().caption + "\": no control " + name + "=" + value);
    }
  }
}

class PlatformUi final : public UiService {
 public:
  void ShowMessageBox(const std::string& text, const std::string& title,
                      MessageIcon icon) override {
    UiState& state = State();
    if (!state.boxAnswers.empty()) {
      // Taken off the queue before the loop runs: an event dispatched there may open another box,
      // which then gets the next answer.
      std::uint32_t wait = state.boxAnswers.front();
      state.boxAnswers.pop_front();
      PrintLine("MessageBox \"" + title + "\": " + text);
      RunEventLoopFor(wait);
      return;
    }
    if (state.backend == UiBackend::kTerminal) {
      TerminalMessageBox(text, title, icon);
      return;
    }
    PrintLine("MessageBox \"" + title + "\": " + text);
  }

  void ShowDialog(const FormDescription& form, DialogLogic& logic) override {
    UiState& state = State();
    FormControls controls(form);
    // Load runs before any answer is applied, so scripted values replace the loaded ones.
    logic.Load(controls);
    if (state.dialogAnswers.empty() && state.backend == UiBackend::kTerminal) {
      TerminalDialog(controls, logic);
      return;
    }
    PrintLine("Dialog \"" + form.caption + "\" shown");
    for (;;) {
      // Remembered before the pop, so the last queued answer still counts. If it is refused, one
      // more round tries Unload with the same values, and a second refusal abandons the dialog.
      bool answered = !state.dialogAnswers.empty();
      if (answered) {
        DialogAnswer answer = state.dialogAnswers.front();
        state.dialogAnswers.pop_front();
        ApplyAnswer(answer, controls);
      }
      if (logic.Unload(controls)) {
        PrintLine("Dialog \"" + form.caption + "\" closed");
        return;
      }
      PrintLine("Dialog \"" + form.caption + "\" close refused");
      // Nobody is left to correct the values: end the dialog rather than hang the host.
      if (!answered) {
        PrintLine("Dialog \"" + form.caption + "\" abandoned: no further answer");
        return;
      }
    }
  }
};

}  // namespace

UiService& UserInterface() {
  static auto* ui = new PlatformUi();
  return *ui;
}

void SelectUiBackend(UiBackend backend) { State().backend = backend; }
UiBackend SelectedUiBackend() { return State().backend; }
// The stream remains the caller's and must stay open while it is set; null goes back to standard
// output.
void SetUiTranscript(std::FILE* stream) { State().transcript = stream; }
void QueueBoxAnswer(std::uint32_t waitMs) { State().boxAnswers.push_back(waitMs); }
void QueueDialogAnswer(const DialogAnswer& answer) { State().dialogAnswers.push_back(answer); }

void ClearUiAnswers() {
  State().boxAnswers.clear();
  State().dialogAnswers.clear();
}

}  // namespace dmx::posix
