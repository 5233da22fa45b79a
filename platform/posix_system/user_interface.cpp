#include "platform/posix_system/user_interface.h"
#include "platform/posix_system/event_loop.h"

#include <deque>
#include <optional>
#include <string>

#include "base/printable_text.h"
#include "platform/posix_system/terminal_ui.h"

namespace dmx::posix_system {
namespace {

struct UiState {
  UiBackend backend = UiBackend::kNonInteractive;
  std::FILE* transcript = nullptr;
  std::deque<std::uint32_t> boxAnswers;
  std::deque<DialogAnswer> dialogAnswers;
};

// The state is allocated once and never deleted, so it can still be used while static objects are
// destroyed at exit.
UiState& State() {
  static auto* state = new UiState();
  return *state;
}

std::FILE* Transcript() {
  return State().transcript != nullptr ? State().transcript : stdout;
}

// One window a line: what the plug-in or the script put in the texts is printed escaped.
void PrintLine(const std::string& line) {
  const std::string printable = base::PrintableText(line) + "\n";
  std::fwrite(printable.data(), 1, printable.size(), Transcript());
  std::fflush(Transcript());
}

std::string DialogLine(const platform::FormDescription& form, const std::string& what) {
  return "Dialog \"" + form.caption + "\"" + what;
}

std::optional<DialogAnswer> NextDialogAnswer() {
  UiState& state = State();
  if (state.dialogAnswers.empty()) return std::nullopt;
  DialogAnswer answer = std::move(state.dialogAnswers.front());
  state.dialogAnswers.pop_front();
  return answer;
}

// Applies scripted control values: an option by its index, a text as given.
void ApplyAnswer(const DialogAnswer& answer, platform::FormControls& controls) {
  const auto& all = controls.Description().controls;
  for (const auto& [name, value] : answer.values) {
    bool applied = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].name != name) continue;
      if (all[i].kind == platform::ControlKind::kTextBox) {
        controls.SetTextAt(i, value);
        applied = true;
      } else if (all[i].kind == platform::ControlKind::kOptionButton &&
                 std::to_string(all[i].index) == value) {
        controls.SetValueAt(i, true);
        applied = true;
      }
    }
    if (!applied) {
      PrintLine(DialogLine(controls.Description(), ": no control " + name + "=" + value));
    }
  }
}

class PlatformUi final : public platform::UiService {
 public:
  void ShowMessageBox(const std::string& text, const std::string& title,
                      platform::MessageIcon icon) override {
    UiState& state = State();
    if (!state.boxAnswers.empty()) {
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

  void ShowDialog(const platform::FormDescription& form, platform::DialogLogic& logic) override {
    UiState& state = State();
    platform::FormControls controls(form);
    logic.Load(controls);
    if (state.dialogAnswers.empty() && state.backend == UiBackend::kTerminal) {
      TerminalDialog(controls, logic);
      return;
    }
    PrintLine(DialogLine(form, " shown"));
    for (;;) {
      // Whatever is due runs while the window is open, as it would while a person reads it.
      std::optional<DialogAnswer> answer = NextDialogAnswer();
      if (answer && answer->waitMs > 0) {
        RunEventLoopFor(answer->waitMs);
      } else {
        DispatchPendingEvents();
      }
      if (answer) ApplyAnswer(*answer, controls);
      if (logic.Unload(controls)) {
        PrintLine(DialogLine(form, " closed"));
        return;
      }
      PrintLine(DialogLine(form, " close refused"));
      if (!state.dialogAnswers.empty()) continue;
      if (state.backend == UiBackend::kTerminal) {
        TerminalDialog(controls, logic);
        return;
      }
      PrintLine(DialogLine(form, " abandoned: no further answer"));
      return;
    }
  }
};

}  // namespace

platform::UiService& UserInterface() {
  static auto* ui = new PlatformUi();
  return *ui;
}

void SelectUiBackend(UiBackend backend) {
  State().backend = backend;
}
UiBackend SelectedUiBackend() {
  return State().backend;
}
void SetUiTranscript(std::FILE* stream) {
  // A null stream brings back standard output. The stream is not closed here and must stay valid
  // while lines are printed to it.
  State().transcript = stream;
}
void QueueBoxAnswer(std::uint32_t waitMs) {
  State().boxAnswers.push_back(waitMs);
}
void QueueDialogAnswer(const DialogAnswer& answer) {
  State().dialogAnswers.push_back(answer);
}

void ClearUiAnswers() {
  State().boxAnswers.clear();
  State().dialogAnswers.clear();
}

}  // namespace dmx::posix_system
