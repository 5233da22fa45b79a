// The terminal windows on real input: end of input, and a pseudo-terminal for the raw mode,
// a box inside a dialog and the way out through an exception.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <glib.h>

#include "platform/posix_system/terminal_ui.h"
#include "tests/platform/posix_system/test_form.h"

namespace dmx::test {
namespace {

using Lines = std::vector<std::string>;

// Standard input and output replaced for the life of the object.
class RedirectedStdio {
 public:
  RedirectedStdio(int input, int output) {
    std::fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
  }
  ~RedirectedStdio() {
    std::fflush(stdout);
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
  }
  RedirectedStdio(const RedirectedStdio&) = delete;
  RedirectedStdio& operator=(const RedirectedStdio&) = delete;

 private:
  int savedIn_;
  int savedOut_;
};

class TerminalBoxes final : public platform::UiService {
 public:
  void ShowMessageBox(const std::string& text, const std::string& title,
                      platform::MessageIcon icon) override {
    posix_system::TerminalMessageBox(text, title, icon);
  }
  void ShowDialog(const platform::FormDescription&, platform::DialogLogic&) override {}
};

std::string ReadAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

TEST(TerminalSessionTest, TheEndOfInputClosesTheWindows) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  // Typed before the input ends: into the text box, then nothing more.
  ASSERT_EQ(write(keys[1], "\tneu", 4), 4);
  close(keys[1]);
  std::FILE* screen = std::tmpfile();
  RecordingLogic refusing;
  refusing.refusals = 5;
  RecordingLogic accepting;
  {
    RedirectedStdio stdio(keys[0], fileno(screen));
    platform::FormControls first(TestForm());
    posix_system::TerminalDialog(first, refusing);
    platform::FormControls second(TestForm());
    posix_system::TerminalDialog(second, accepting);
    posix_system::TerminalMessageBox("Text", "Box", platform::MessageIcon::kInformation);
  }
  close(keys[0]);
  std::string shown = ReadAll(screen);
  std::fclose(screen);
  // A refusal at the end of input cannot be corrected: the dialog ends with one close.
  EXPECT_EQ(refusing.closes, Lines{"anfangneu/1"});
  EXPECT_EQ(accepting.closes, Lines{"anfang/1"});
  EXPECT_NE(shown.find("Dialog \"Einstellungen\" abandoned: end of input"), std::string::npos);
  EXPECT_EQ(shown.find("abandoned"), shown.rfind("abandoned"));
  EXPECT_NE(shown.find("[ OK ]"), std::string::npos);
}

class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    reader_ = std::thread([this] {
      char buffer[1024];
      for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      endedChanged_.notify_all();
    });
  }
  // Closing the last descriptor of the slave side ends the reader.
  void CloseSlave() {
    if (slave >= 0) close(slave);
    slave = -1;
  }
  ~PseudoTerminal() {
    CloseSlave();
    if (reader_.joinable()) reader_.join();
    if (master >= 0) close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Waits until the reader has read all there is, which it does once the slave side is
  // closed; false when `timeoutMs` passed first.
  bool WaitForTheEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return endedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return ended_; });
  }

  int master = -1;
  int slave = -1;

 private:
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
  std::string output_;
};

bool IsRaw(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  return (settings.c_lflag & (ICANON | ECHO)) == 0;
}

// Enter closes, the refusal's box takes the second Enter (typed ahead with the first), the third
// closes again and Unload throws: the terminal is as before, and the box showed below the form.
TEST(TerminalSessionTest, ABoxInsideTheDialogAndAnExceptionOnTheWayOut) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave, 0);
  ASSERT_FALSE(IsRaw(terminal.slave));
  TerminalBoxes boxes;
  RecordingLogic logic;
  logic.refusals = 1;
  logic.ui = &boxes;
  std::vector<bool> rawAtClose;
  logic.onUnload = [&](platform::FormControls&) {
    rawAtClose.push_back(IsRaw(STDIN_FILENO));
    if (logic.closes.size() == 2) throw std::runtime_error("unload failed");
  };
  std::string typed = "\t\x15neu\r\r\r";
  auto typeLater = [](gpointer data) -> gboolean {
    auto* t = static_cast<std::pair<int, std::string*>*>(data);
    EXPECT_EQ(write(t->first, t->second->data(), t->second->size()),
              static_cast<ssize_t>(t->second->size()));
    return G_SOURCE_REMOVE;
  };
  std::pair<int, std::string*> typing{terminal.master, &typed};
  g_timeout_add(20, typeLater, &typing);
  // Should keys go astray, Enter pressed again and again ends the windows and the test fails
  // instead of hanging.
  struct Rescue {
    int master;
    bool used = false;
  } rescue{terminal.master};
  auto pressEnter = [](gpointer data) -> gboolean {
    auto* r = static_cast<Rescue*>(data);
    r->used = true;
    return write(r->master, "\r", 1) == 1 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  };
  guint rescuer = g_timeout_add(3000, pressEnter, &rescue);

  bool thrown = false;
  {
    RedirectedStdio stdio(terminal.slave, terminal.slave);
    platform::FormControls controls(TestForm());
    try {
      posix_system::TerminalDialog(controls, logic);
    } catch (const std::runtime_error&) {
      thrown = true;
    }
  }
  g_source_remove(rescuer);
  EXPECT_FALSE(rescue.used);
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(IsRaw(terminal.slave));
  EXPECT_EQ(logic.closes, (Lines{"neu/1", "neu/1"}));
  EXPECT_EQ(rawAtClose, (std::vector<bool>{true, true}));

  terminal.CloseSlave();
  ASSERT_TRUE(terminal.WaitForTheEnd(10000)) << terminal.Output();
  const std::string shown = terminal.Output();
  std::size_t form = shown.find("Einstellungen\r\n=============");
  std::size_t box =
      shown.find("Ungültig\r\n--------\r\n(i) Bitte einen Namen eingeben.\r\n\r\n[ OK ]");
  ASSERT_NE(form, std::string::npos) << shown;
  ASSERT_NE(box, std::string::npos) << shown;
  EXPECT_LT(form, box);
  // Drawn again after the refusal, with the text as typed.
  EXPECT_NE(shown.find("[neu", box), std::string::npos);
}

}  // namespace
}  // namespace dmx::test
