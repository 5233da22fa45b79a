#include "tools/dmxmon/listen_output.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "tools/common/frame_report.h"
#include "tools/dmxmon/live_view.h"
#include "tools/dmxmon/screen.h"

namespace dmx::dmxmon {
namespace {

using Clock = std::chrono::steady_clock;

class LineOutput final : public ListenOutput {
 public:
  void Frame(const std::string& sender, const tools::Levels& levels) override {
    ++frames_;
    Line(tools::FrameLine(frames_, sender, previous_ ? &*previous_ : nullptr, levels));
    previous_ = levels;
  }
  void Malformed(const std::string& sender, const std::string& problem) override {
    Line(tools::MalformedLine(sender, problem));
  }
  int PendingMs() const override { return -1; }
  void Flush() override {}
  void Finish() override { std::fflush(stdout); }

 private:
  // Whoever reads the file while we run (a script waiting for the sender) sees whole lines; not
  // every system's C library buffers a file by lines.
  static void Line(const std::string& text) {
    std::puts(text.c_str());
    std::fflush(stdout);
  }

  std::uint64_t frames_ = 0;
  std::optional<tools::Levels> previous_;
};

class LiveOutput final : public ListenOutput {
 public:
  LiveOutput(std::unique_ptr<Screen> screen, const std::string& listening, LevelFormat format)
      : screen_(std::move(screen)), format_(format) {
    content_.listening = listening;
    Draw();
  }

  void Frame(const std::string& sender, const tools::Levels& levels) override {
    ++content_.frames;
    content_.sender = sender;
    content_.levels = levels;
    dirty_ = true;
  }
  void Malformed(const std::string& sender, const std::string& problem) override {
    ++content_.malformed;
    content_.problems.push_back(tools::MalformedLine(sender, problem));
    if (content_.problems.size() > kLiveViewProblems) content_.problems.pop_front();
    dirty_ = true;
  }
  // Redrawn at most every kRedraw: a fade can bring thousands of frames a second.
  int PendingMs() const override {
    if (screen_->Resized()) return 0;
    if (!dirty_) return screen_->SizeCheckMs();
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastDraw_ + kRedraw - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  void Flush() override {
    if (screen_->Resized() || (dirty_ && PendingMs() == 0)) Draw();
  }
  void Finish() override {
    Draw();
    screen_->Restore();
    // What the view had to leave out, in full below it.
    if (!lastView_.problemsWhole) {
      std::puts("the latest malformed datagrams:");
      for (const auto& problem : content_.problems) {
        for (const auto& line : WrapWords(problem, screen_->Size().columns))
          std::puts(line.c_str());
      }
    }
    std::fflush(stdout);
  }
  tools::Waitable Input() const override { return screen_->Input(); }
  void ReadInput() override {
    bool changed = false;
    for (ViewKey key : screen_->ReadKeys()) {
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
        case ViewKey::kQuit:
          quit_ = true;
          break;
        default:
          Scroll(key);
          break;
      }
      changed = true;
    }
    // A key is answered at once, not at the next frame.
    if (changed || screen_->Resized()) Draw();
  }
  bool QuitAsked() const override { return quit_; }

 private:
  static constexpr auto kRedraw = std::chrono::milliseconds(40);

  std::size_t FirstRow(TerminalSize size) const {
    return firstChannel_ / FitGrid(size, format_, 0).perRow;
  }

  void Scroll(ViewKey key) {
    const TerminalSize size = screen_->Size();
    const GridLayout shown = FitGrid(size, format_, FirstRow(size));
    // Kept where the layout puts it, so scrolling back starts from what is shown.
    firstChannel_ = FitGrid(size, format_, ScrolledRow(shown, key)).firstRow * shown.perRow;
  }

  void Draw() {
    const TerminalSize size = screen_->Size();
    lastView_ = ComposeLiveView(content_, size, format_, FirstRow(size));
    screen_->Draw(lastView_);
    content_.shown = content_.levels;
    lastDraw_ = Clock::now();
    dirty_ = false;
  }

  std::unique_ptr<Screen> screen_;
  LiveViewContent content_;
  LevelFormat format_;
  // The channel the user scrolled to (0-based): a new format or terminal size shows the row
  // that holds it, however many channels a row has then.
  std::size_t firstChannel_ = 0;
  bool dirty_ = false;
  bool quit_ = false;
  ComposedView lastView_;
  Clock::time_point lastDraw_;
};

}  // namespace

std::unique_ptr<ListenOutput> MakeListenOutput(const std::string& listening, LevelFormat format) {
  if (auto screen = OpenScreen()) {
    return std::make_unique<LiveOutput>(std::move(screen), listening, format);
  }
  return std::make_unique<LineOutput>();
}

}  // namespace dmx::dmxmon
