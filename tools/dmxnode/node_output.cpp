#include "tools/dmxnode/node_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace dmx::dmxnode {
namespace {

void WriteNote(const std::string& line) {
  std::fprintf(stderr, "dmxnode: %s\n", line.c_str());
}

class LogOutput final : public NodeOutput {
 public:
  LogOutput() {
    // Whoever follows the log while the node runs sees whole lines.
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
  }
  bool Live() const override { return false; }
  void Note(const std::string& line) override { WriteNote(line); }
  void Status(const std::string& line) override { WriteNote("status: " + line); }
  void Finish() override {}
};

class TerminalOutput final : public NodeOutput {
 public:
  bool Live() const override { return true; }
  void Note(const std::string& line) override {
    // The erase is flushed before the note goes out on the other stream, so the note starts on an
    // empty row.
    Clear();
    WriteNote(line);
    Draw();
  }
  void Status(const std::string& line) override {
    if (line == status_) return;
    status_ = line;
    Draw();
  }
  void Finish() override {
    if (!status_.empty()) std::fputs("\n", stdout);
    std::fflush(stdout);
  }

 private:
  static std::size_t Columns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
  }
  void Clear() {
    std::fputs("\r\x1b[K", stdout);
    std::fflush(stdout);
  }
  // Cut to the width, so the line never wraps and can be redrawn in place.
  void Draw() {
    // One column stays free, so the cursor does not reach the edge: 80 columns show at most 79
    // bytes.
    const std::size_t width = Columns() - 1;
    std::fputs("\r\x1b[K", stdout);
    std::fputs(status_.substr(0, width).c_str(), stdout);
    std::fflush(stdout);
  }

  std::string status_;
};

}  // namespace

std::unique_ptr<NodeOutput> MakeNodeOutput() {
  if (isatty(STDOUT_FILENO)) return std::make_unique<TerminalOutput>();
  return std::make_unique<LogOutput>();
}

}  // namespace dmx::dmxnode
