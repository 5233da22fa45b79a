// The live view's screen on a terminal: drawn with escape sequences, keys read without echo from
// a terminal on standard input, resizes announced by SIGWINCH.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "tools/dmxmon/screen.h"

namespace dmx::dmxmon {
namespace {

volatile std::sig_atomic_t resized = 0;

void NoteResize(int) {
  resized = 1;
}

// Keys one by one, without echo, while the view runs; the terminal's own settings come back
// with Restore (and with the destructor).
class KeyInput {
 public:
  KeyInput() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;
  ~KeyInput() { Restore(); }

  bool Active() const { return active_; }
  void Restore() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    active_ = false;
  }
  // What has been typed since the last read.
  std::string Read() {
    char bytes[64];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  termios saved_{};
  bool active_ = false;
};

class TerminalScreen final : public Screen {
 public:
  TerminalScreen() {
    // Without SA_RESTART: a resize ends the wait, and the view is fitted again at once.
    struct sigaction action {};
    action.sa_handler = &NoteResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    std::fputs("\x1b[?25l\x1b[2J", stdout);  // cursor hidden, screen cleared
  }

  TerminalSize Size() const override {
    TerminalSize terminal;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
      if (size.ws_row > 0) terminal.rows = size.ws_row;
      if (size.ws_col > 0) terminal.columns = size.ws_col;
    }
    return terminal;
  }

  void Draw(const ComposedView& view) override {
    resized = 0;
    std::fputs(RenderAnsi(view).c_str(), stdout);
    std::fflush(stdout);
  }

  tools::Waitable Input() const override { return {keys_.Active() ? STDIN_FILENO : -1}; }

  std::vector<ViewKey> ReadKeys() override {
    typed_ += keys_.Read();
    return TakeKeys(typed_);
  }

  bool Resized() const override { return resized != 0; }
  int SizeCheckMs() const override { return -1; }

  void Restore() override {
    keys_.Restore();
    // Below the view, so the shell's prompt does not land on it.
    std::fputs("\n\x1b[?25h", stdout);
    std::fflush(stdout);
  }

 private:
  KeyInput keys_;
  std::string typed_;
};

}  // namespace

std::unique_ptr<Screen> OpenScreen() {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  return std::make_unique<TerminalScreen>();
}

}  // namespace dmx::dmxmon
