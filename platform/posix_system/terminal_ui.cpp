#include "platform/posix_system/terminal_ui.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_system/terminal_form.h"
#include "platform/posix_system/terminal_input.h"
#include "platform/posix_system/terminal_text.h"

namespace dmx::posix_system {
namespace {

constexpr const char* kClearScreen = "\x1b[H\x1b[2J";
constexpr std::size_t kBoxTextWidth = 64;

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string MoveCursor(std::size_t line, std::size_t column) {
  return "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(column + 1) + "H";
}

// The dialogs on screen, innermost last. A window opened over one draws below it and, once
// gone, has the one beneath drawn again.
struct OpenDialog {
  std::function<void()> draw;
  std::size_t endLine = 0;    // the first line below its drawing
  bool cursorInside = false;  // the cursor stands in the drawing, where the user edits
};

std::vector<OpenDialog*>& OpenDialogs() {
  static auto* dialogs = new std::vector<OpenDialog*>();
  return *dialogs;
}

// Clearing the flag makes a repeated call do nothing, so the destructor does not move the cursor
// back up over text printed below the dialog since.
void MoveBelowTopDialog() {
  if (OpenDialogs().empty() || !OpenDialogs().back()->cursorInside) return;
  Write(MoveCursor(OpenDialogs().back()->endLine, 0));
  OpenDialogs().back()->cursorInside = false;
}

void RedrawTopDialog() {
  if (!OpenDialogs().empty()) OpenDialogs().back()->draw();
}

class DialogOnScreen {
 public:
  explicit DialogOnScreen(const TerminalForm& form) : form_(form) {
    entry_.draw = [this] { Draw(); };
    OpenDialogs().push_back(&entry_);
  }
  // The cursor moves while this entry is still on top, and only after the pop does the redraw
  // reach the dialog beneath. Dialogs must therefore end in the reverse order of their opening.
  ~DialogOnScreen() {
    MoveBelowTopDialog();
    OpenDialogs().pop_back();
    RedrawTopDialog();
  }
  // The stack holds the address of entry_, whose draw function captures this, so a copy would
  // still refer to the first object.
  DialogOnScreen(const DialogOnScreen&) = delete;
  DialogOnScreen& operator=(const DialogOnScreen&) = delete;

  void Draw() {
    TerminalForm::Screen screen = form_.Render();
    std::string out = kClearScreen;
    for (const auto& line : screen.lines) out += line + "\n";
    out += MoveCursor(screen.cursorLine, screen.cursorColumn);
    entry_.endLine = screen.lines.size();
    entry_.cursorInside = true;
    Write(out);
  }

 private:
  const TerminalForm& form_;
  OpenDialog entry_;
};

}  // namespace

void TerminalMessageBox(const std::string& text, const std::string& title,
                        platform::MessageIcon icon) {
  RawTerminal raw;
  MoveBelowTopDialog();
  const char* mark = icon == platform::MessageIcon::kCritical ? "(X) " : "(i) ";
  std::string out =
      "\n" + title + "\n" + std::string(std::max<std::size_t>(DisplayWidth(title), 1), '-') + "\n";
  bool first = true;
  for (const auto& line : WrapText(text, kBoxTextWidth)) {
    out += (first ? mark : "    ") + line + "\n";
    first = false;
  }
  out += "\n[ OK ]  Press Enter.";
  Write(out);
  WaitForKey([](const Key& key) { return key.code == KeyCode::kEnter; });
  Write("\n");
  RedrawTopDialog();
}

void TerminalDialog(platform::FormControls& controls, platform::DialogLogic& logic) {
  RawTerminal raw;
  TerminalForm form(controls);
  DialogOnScreen screen(form);
  screen.Draw();
  for (;;) {
    bool closed = WaitForKey([&form](const Key& key) { return form.HandleKey(key); },
                             [&screen] { screen.Draw(); });
    // A box the unload shows appears below the dialog.
    MoveBelowTopDialog();
    if (logic.Unload(controls)) return;
    if (!closed) {
      Write("Dialog \"" + controls.Description().caption + "\" abandoned: end of input\n");
      return;
    }
    screen.Draw();
  }
}

}  // namespace dmx::posix_system
