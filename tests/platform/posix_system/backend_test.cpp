// The scripted and non-interactive windows: what they print, what they do to a dialog, and
// the event loop going on while they are open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/posix_system/user_interface.h"
#include "tests/platform/posix_system/test_form.h"

namespace dmx::test {
namespace {

using posix_system::DialogAnswer;
using posix_system::UiBackend;
using Lines = std::vector<std::string>;

class UiBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transcript_ = open_memstream(&buffer_, &size_);
    posix_system::SetUiTranscript(transcript_);
    posix_system::ClearUiAnswers();
    posix_system::SelectUiBackend(UiBackend::kNonInteractive);
    logic.ui = &posix_system::UserInterface();
  }
  void TearDown() override {
    posix_system::SetUiTranscript(nullptr);
    posix_system::ClearUiAnswers();
    std::fclose(transcript_);
    std::free(buffer_);
  }

  Lines Transcript() {
    std::fflush(transcript_);
    std::istringstream in(std::string(buffer_, size_));
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void Show() { posix_system::UserInterface().ShowDialog(TestForm(), logic); }

  RecordingLogic logic;

 private:
  std::FILE* transcript_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

TEST_F(UiBackendTest, NonInteractiveWindowsArePrintedAndCloseUnedited) {
  posix_system::UserInterface().ShowMessageBox("Fehler beim Öffnen!", "Titel",
                                               platform::MessageIcon::kCritical);
  Show();
  EXPECT_EQ(logic.loads, 1);
  EXPECT_EQ(logic.closes, Lines{"geladen/1"});  // as Load and the description left them
  EXPECT_EQ(Transcript(),
            (Lines{"MessageBox \"Titel\": Fehler beim Öffnen!", "Dialog \"Einstellungen\" shown",
                   "Dialog \"Einstellungen\" closed"}));
}

TEST_F(UiBackendTest, ARefusedCloseWithNobodyToAnswerEndsTheDialog) {
  for (UiBackend backend : {UiBackend::kNonInteractive, UiBackend::kScripted}) {
    SCOPED_TRACE(static_cast<int>(backend));
    posix_system::SelectUiBackend(backend);
    logic.refusals = 5;
    logic.closes.clear();
    Show();
    EXPECT_EQ(logic.closes.size(), 1u);
  }
  Lines once = {"Dialog \"Einstellungen\" shown",
                "MessageBox \"Ungültig\": Bitte einen Namen eingeben.",
                "Dialog \"Einstellungen\" close refused",
                "Dialog \"Einstellungen\" abandoned: no further answer"};
  Lines twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Transcript(), twice);
}

TEST_F(UiBackendTest, EachCloseTakesTheNextAnswerAfterARefusal) {
  posix_system::QueueDialogAnswer(DialogAnswer{{{"txtName", ""}, {"optKind", "2"}}});
  posix_system::QueueDialogAnswer(DialogAnswer{{{"txtName", "  Max  "}}});
  posix_system::QueueDialogAnswer(DialogAnswer{{{"txtName", "for the next dialog"}}});
  logic.refusals = 1;
  Show();
  // Values typed before a refusal stay; the text is taken exactly as given.
  EXPECT_EQ(logic.closes, (Lines{"/2", "  Max  /2"}));
  EXPECT_EQ(Transcript(),
            (Lines{"Dialog \"Einstellungen\" shown",
                   "MessageBox \"Ungültig\": Bitte einen Namen eingeben.",
                   "Dialog \"Einstellungen\" close refused", "Dialog \"Einstellungen\" closed"}));

  // The answer left over belongs to the next dialog shown.
  logic.closes.clear();
  Show();
  EXPECT_EQ(logic.closes, Lines{"for the next dialog/1"});
}

TEST_F(UiBackendTest, AnswersNamingNoControlAreReportedAndChangeNothing) {
  posix_system::QueueDialogAnswer(
      DialogAnswer{{{"optKind", "3"}, {"optKind", "x"}, {"Label1", "Neu"}, {"txtOther", "1"}}});
  Show();
  EXPECT_EQ(logic.closes, Lines{"geladen/1"});
  EXPECT_EQ(Transcript(), (Lines{"Dialog \"Einstellungen\" shown",
                                 "Dialog \"Einstellungen\": no control optKind=3",
                                 "Dialog \"Einstellungen\": no control optKind=x",
                                 "Dialog \"Einstellungen\": no control Label1=Neu",
                                 "Dialog \"Einstellungen\": no control txtOther=1",
                                 "Dialog \"Einstellungen\" closed"}));
}

TEST_F(UiBackendTest, ControlBytesInTheTextsArePrintedEscapedOnTheirLine) {
  posix_system::UserInterface().ShowMessageBox(std::string("Zeile 1\nZeile 2\x1B[2J\0!", 21),
                                               "Ti\x07tel", platform::MessageIcon::kCritical);
  posix_system::QueueDialogAnswer(DialogAnswer{{{"txt\x1BName", "a\rb"}}});
  Show();
  EXPECT_EQ(Transcript(), (Lines{"MessageBox \"Ti\\x07tel\": Zeile 1\\x0AZeile 2\\x1B[2J\\x00!",
                                 "Dialog \"Einstellungen\" shown",
                                 "Dialog \"Einstellungen\": no control txt\\x1BName=a\\x0Db",
                                 "Dialog \"Einstellungen\" closed"}));
}

// With the terminal selected, a queued answer still answers its window; the terminal (here
// an empty input, which would close the dialog unprinted) is not used.
TEST_F(UiBackendTest, QueuedAnswersComeBeforeTheSelectedBackend) {
  int savedInput = dup(STDIN_FILENO);
  int empty = open("/dev/null", O_RDONLY);
  ASSERT_GE(empty, 0);
  dup2(empty, STDIN_FILENO);
  close(empty);
  posix_system::SelectUiBackend(UiBackend::kTerminal);
  posix_system::QueueBoxAnswer(0);
  posix_system::QueueDialogAnswer(DialogAnswer{{{"txtName", "Skript"}}});
  posix_system::UserInterface().ShowMessageBox("Text", "Box", platform::MessageIcon::kInformation);
  Show();
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  EXPECT_EQ(logic.closes, Lines{"Skript/1"});
  EXPECT_EQ(Transcript(), (Lines{"MessageBox \"Box\": Text", "Dialog \"Einstellungen\" shown",
                                 "Dialog \"Einstellungen\" closed"}));
}

gboolean SetFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// A window held this long outlasts a 10 ms timer armed before it on any machine: the loop
// dispatches timeouts in the order they fall due.
constexpr std::uint32_t kHoldMs = 40;

TEST_F(UiBackendTest, TheEventLoopRunsWhileAScriptedBoxWaits) {
  bool fired = false;
  g_timeout_add(10, SetFlag, &fired);
  posix_system::QueueBoxAnswer(kHoldMs);
  posix_system::UserInterface().ShowMessageBox("Warten", "Box",
                                               platform::MessageIcon::kInformation);
  EXPECT_TRUE(fired);
  EXPECT_EQ(Transcript(), Lines{"MessageBox \"Box\": Warten"});
}

TEST_F(UiBackendTest, TheEventLoopRunsWhileADialogIsOpen) {
  bool timerFired = false;
  bool idleRan = false;
  std::vector<bool> seenAtClose;
  logic.onLoad = [&](platform::FormControls&) {
    g_timeout_add(10, SetFlag, &timerFired);
    g_idle_add(SetFlag, &idleRan);
  };
  logic.onUnload = [&](platform::FormControls&) {
    seenAtClose.push_back(idleRan);
    seenAtClose.push_back(timerFired);
  };
  // Without an answer the dialog closes at once, yet what is due runs first.
  Show();
  ASSERT_EQ(seenAtClose.size(), 2u);
  EXPECT_TRUE(seenAtClose[0]);

  // An answer that keeps the dialog open lets the timer fire before the close.
  timerFired = idleRan = false;
  seenAtClose.clear();
  posix_system::QueueDialogAnswer(DialogAnswer{{}, kHoldMs});
  Show();
  EXPECT_EQ(seenAtClose, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace dmx::test
