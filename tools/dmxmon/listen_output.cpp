#include "tools/dmxmon/listen_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "tools/common/frame_report.h"
#include "tools/dmxmon/live_view.h"

namespace dmx::mon {
namespace {

using Clock = std::chrono::steady_clock;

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
  explicit LiveOutput(const std::string& listening) {
    content_.listening = listening;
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
    if (!dirty_) return -1;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastDraw_ + kRedraw - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  void Flush() override {
    if (dirty_ && PendingMs() == 0) Draw();
  }
  void Finish() override {
    Draw();
    std::fputs("\x1b[?25h", stdout);
    std::fflush(stdout);
  }

 private:
  static constexpr auto kRedraw = std::chrono::milliseconds(40);

  static std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
  }

  void Draw() {
    std::fputs(RenderLiveView(content_, TerminalColumns()).c_str(), stdout);
    std::fflush(stdout);
    content_.shown = content_.levels;
    lastDraw_ = Clock::now();
    dirty_ = false;
  }

  LiveViewContent content_;
  bool dirty_ = false;
  Clock::time_point lastDraw_;
};

}  // namespace

std::unique_ptr<ListenOutput> MakeListenOutput(const std::string& listening) {
  if (isatty(STDOUT_FILENO)) return std::make_unique<LiveOutput>(listening);
  return std::make_unique<LineOutput>();
}

}  // namespace dmx::mon
