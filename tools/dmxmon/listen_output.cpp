#include "tools/dmxmon/listen_output.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>

#include "tools/common/frame_report.h"
#include "tools/dmxmon/live_view.h"

namespace dmx::mon {
namespace {

using Clock = std::chrono::steady_clock;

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

class LineOutput final : public ListenOutput {
 public:
  LineOutput() {
    // Whoever reads the file while we run (a script waiting for the sender) sees whole lines.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }

  void Frame(const std::string& sender, const Levels& levels) override {
    ++frames_;
    std::puts(FrameLine(frames_, sender, previous_ ? &*previous_ : nullptr, levels).c_str());
    previous_ = levels;
  }
  void Malformed(const std::string& sender, const std::string& problem) override {
    std::puts(MalformedLine(sender, problem).c_str());
  }
  int PendingMs() const override { return -1; }
  void Flush() override {}
  void Finish() override { std::fflush(stdout); }

 private:
  std::uint64_t frames_ = 0;
  std::optional<Levels> previous_;
};

class LiveOutput final : public ListenOutput {
 public:
  LiveOutput(const std::string& listening, LevelFormat format) : format_(format) {
    content_.listening = listening;
    // Without SA_RESTART: a resize ends the wait, and the view is fitted again at once.
    struct sigaction action {};
    action.sa_handler = &NoteResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    std::fputs("\x1b[?25l\x1b[2J", stdout);  // cursor hidden, screen cleared
    Draw();
  }

  void Frame(const std::string& sender, const Levels& levels) override {
    ++content_.frames;
    content_.sender = sender;
    content_.levels = levels;
    dirty_ = true;
  }
  void Malformed(const std::string& sender, const std::string& problem) override {
    ++content_.malformed;
    content_.problems.push_back(MalformedLine(sender, problem));
    if (content_.problems.size() > kLiveViewProblems) content_.problems.pop_front();
    dirty_ = true;
  }
  // Redrawn at most every kRedraw: a fade can bring thousands of frames a second.
  int PendingMs() const override {
    if (resized != 0) return 0;
    if (!dirty_) return -1;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastDraw_ + kRedraw - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  void Flush() override {
    if ((dirty_ || resized != 0) && PendingMs() == 0) Draw();
  }
  void Finish() override {
    keys_.Restore();
    Draw();
    // Below the view, so the shell's prompt does not land on it.
    std::fputs("\n\x1b[?25h", stdout);
    std::fflush(stdout);
  }
  int InputDescriptor() const override { return keys_.Active() ? STDIN_FILENO : -1; }
  void ReadInput() override {
    typed_ += keys_.Read();
    bool changed = false;
    for (ViewKey key : TakeKeys(typed_)) {
      switch (key) {
        case ViewKey::kDecimal:
          format_ = LevelFormat::kDecimal;
          break;
        case ViewKey::kPercent:
          format_ = LevelFormat::kPercent;
          break;
        case ViewKey::kHex:
          format_ = LevelFormat::kHex;
          break;
        default:
          Scroll(key);
          break;
      }
      changed = true;
    }
    // A key is answered at once, not at the next frame.
    if (changed) Draw();
  }

 private:
  static constexpr auto kRedraw = std::chrono::milliseconds(40);

  static TerminalSize TerminalRowsAndColumns() {
    TerminalSize terminal;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
      if (size.ws_row > 0) terminal.rows = size.ws_row;
      if (size.ws_col > 0) terminal.columns = size.ws_col;
    }
    return terminal;
  }

  std::size_t FirstRow(TerminalSize size) const {
    return firstChannel_ / FitGrid(size, format_, 0).perRow;
  }

  void Scroll(ViewKey key) {
    const TerminalSize size = TerminalRowsAndColumns();
    const GridLayout shown = FitGrid(size, format_, FirstRow(size));
    // Kept where the layout puts it, so scrolling back starts from what is shown.
    firstChannel_ = FitGrid(size, format_, ScrolledRow(shown, key)).firstRow * shown.perRow;
  }

  void Draw() {
    resized = 0;
    const TerminalSize size = TerminalRowsAndColumns();
    std::fputs(RenderLiveView(content_, size, format_, FirstRow(size)).c_str(), stdout);
    std::fflush(stdout);
    content_.shown = content_.levels;
    lastDraw_ = Clock::now();
    dirty_ = false;
  }

  LiveViewContent content_;
  LevelFormat format_;
  // The channel the user scrolled to (0-based): a new format or terminal size shows the row
  // that holds it, however many channels a row has then.
  std::size_t firstChannel_ = 0;
  KeyInput keys_;
  std::string typed_;
  bool dirty_ = false;
  Clock::time_point lastDraw_;
};

}  // namespace

std::unique_ptr<ListenOutput> MakeListenOutput(const std::string& listening, LevelFormat format) {
  if (isatty(STDOUT_FILENO)) return std::make_unique<LiveOutput>(listening, format);
  return std::make_unique<LineOutput>();
}

}  // namespace dmx::mon
