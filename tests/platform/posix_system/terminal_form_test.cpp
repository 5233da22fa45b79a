// The terminal's picture of a form and the keys that edit it, without a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_system/terminal_form.h"
#include "platform/posix_system/terminal_keys.h"
#include "platform/posix_system/terminal_text.h"
#include "tests/platform/posix_system/test_form.h"

namespace dmx::test {
namespace {

using posix_system::Key;
using posix_system::KeyCode;
using posix_system::TerminalForm;
using Lines = std::vector<std::string>;

std::vector<Key> Decode(const std::string& bytes) {
  posix_system::KeyDecoder decoder;
  std::vector<Key> keys;
  for (char c : bytes) decoder.Feed(c, keys);
  return keys;
}

void Type(TerminalForm& form, const std::string& bytes) {
  for (const Key& key : Decode(bytes)) EXPECT_FALSE(form.HandleKey(key));
}

TEST(TerminalFormTest, ShowsTheControlsInReadingOrder) {
  platform::FormControls controls(TestForm());
  TerminalForm form(controls);
  TerminalForm::Screen screen = form.Render();
  // Rows by top, a label beside the text box that stands higher; the long label wraps at its
  // width; the option group has the focus, the cursor on the selected option's mark.
  EXPECT_EQ(
      screen.lines,
      (Lines{"Einstellungen", "=============", "", "   Art:", "     1 ( ) Erste",
             ">    2 (*) Zweite", "     3 ( ) Dritte", "          Name:        [anfang          ]",
             "     Hinweis: Änderungen", "     gelten erst nach dem", "     nächsten Start.", "",
             "Enter closes the window.  Tab moves to the next field.",
             "Keys 1-3 or the arrow keys choose an option."}));
  EXPECT_EQ(screen.cursorLine, 5u);
  EXPECT_EQ(screen.lines[5][screen.cursorColumn], '*');
}

TEST(TerminalFormTest, KeysChooseOptionsAndEditTheFocusedText) {
  platform::FormControls controls(TestForm());
  TerminalForm form(controls);
  auto option = [&] {
    for (int i = 0; i < 3; ++i) {
      if (controls.Value("optKind", i)) return i;
    }
    return -1;
  };

  Type(form, "3");
  EXPECT_EQ(option(), 2);
  Type(form, "7x");  // no such option
  EXPECT_EQ(option(), 2);
  Type(form, "\x1b[B");  // down from the last wraps to the first
  EXPECT_EQ(option(), 0);
  Type(form, "\x1b[A\x1b[A");
  EXPECT_EQ(option(), 1);
  EXPECT_EQ(controls.Text("txtName"), "anfang");

  // In the text box digits are text; the cursor starts at the end and moves by character.
  Type(form, "\t1");
  EXPECT_EQ(controls.Text("txtName"), "anfang1");
  EXPECT_EQ(option(), 1);
  Type(form, "\x15Grüße\x1b[D\x1b[D\x7f\x1b[3~");
  EXPECT_EQ(controls.Text("txtName"), "Gre");
  Type(form, "\x1b[H>\x1b[F<");
  EXPECT_EQ(controls.Text("txtName"), ">Gre<");

  TerminalForm::Screen screen = form.Render();
  EXPECT_EQ(screen.lines[7], ">         Name:        [>Gre<           ]");
  EXPECT_EQ(screen.cursorColumn, screen.lines[7].find('<') + 1);
  EXPECT_EQ(screen.lines.back(),
            "Type to edit; Backspace, Delete, arrows, Home, End; Ctrl-U clears.");

  Type(form, "\x1b[Z");  // back to the options
  Type(form, "1");
  EXPECT_EQ(option(), 0);
  EXPECT_TRUE(form.HandleKey(Key{KeyCode::kEnter, {}}));
  EXPECT_EQ(controls.Text("txtName"), ">Gre<");
}

TEST(TerminalFormTest, AGroupWithoutSelectionAndAFocusGivenByTheForm) {
  platform::FormDescription description = TestForm();
  for (auto& control : description.controls) {
    control.initialValue = false;
    control.initialFocus = control.name == "txtName";
  }
  platform::FormControls controls(description);
  TerminalForm form(controls);
  TerminalForm::Screen screen = form.Render();
  EXPECT_EQ(screen.lines[4], "     1 ( ) Erste");
  EXPECT_EQ(screen.lines[7].substr(0, 2), "> ");
  EXPECT_EQ(screen.cursorLine, 7u);
  Type(form, "\t\x1b[B");
  EXPECT_TRUE(controls.Value("optKind", 0));
  Type(form, "\t\t\x1b[A");  // around to the options again; up from the first wraps
  EXPECT_TRUE(controls.Value("optKind", 2));
  EXPECT_FALSE(controls.Value("optKind", 0));
}

// A label that may not wrap keeps its own line breaks, however narrow it is, and the control
// beside it starts to the right of its longest line.
TEST(TerminalFormTest, ALabelWithoutWrappingKeepsItsLineBreaks) {
  platform::FormDescription description;
  description.caption = "Info";
  platform::ControlDescription label;
  label.caption = "Eine lange erste Zeile\nzwei";
  label.left = 0;
  label.width = 300;
  label.height = 500;
  platform::ControlDescription box;
  box.kind = platform::ControlKind::kTextBox;
  box.name = "txtWert";
  box.text = "x";
  box.left = 600;
  box.width = 300;
  box.height = 255;
  description.controls = {label, box};
  platform::FormControls controls(description);
  TerminalForm form(controls);
  EXPECT_EQ(form.Render().lines,
            (Lines{"Info", "====", "", "> Eine lange erste Zeile [x   ]", "  zwei", "",
                   "Enter closes the window.",
                   "Type to edit; Backspace, Delete, arrows, Home, End; Ctrl-U clears."}));
}

TEST(TerminalKeysTest, DecodesWhatTerminalsSend) {
  const Key enter{KeyCode::kEnter, {}};
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a\r\nb\n", {{KeyCode::kCharacter, "a"}, enter, {KeyCode::kCharacter, "b"}, enter}},
      {"\r\r", {enter, enter}},
      {"\t\x1b[Z", {{KeyCode::kTab, {}}, {KeyCode::kBackTab, {}}}},
      {"\x7f\x08\x15",
       {{KeyCode::kBackspace, {}}, {KeyCode::kBackspace, {}}, {KeyCode::kClearText, {}}}},
      {"\x1b[A\x1bOB\x1b[1;5C\x1b[D",
       {{KeyCode::kUp, {}}, {KeyCode::kDown, {}}, {KeyCode::kRight, {}}, {KeyCode::kLeft, {}}}},
      {"\x1b[H\x1b[4~\x1bOH\x1b[F\x1b[3~",
       {{KeyCode::kHome, {}},
        {KeyCode::kEnd, {}},
        {KeyCode::kHome, {}},
        {KeyCode::kEnd, {}},
        {KeyCode::kDelete, {}}}},
      {"\xc3\xa4\xe2\x82\xac",
       {{KeyCode::kCharacter, "\xc3\xa4"}, {KeyCode::kCharacter, "\xe2\x82\xac"}}},
      // Dropped: unused sequences and control bytes, broken and overlong characters, a lone
      // Escape (the byte after it counts).
      {"\x1b[5~\x1b[?1h\x01\x1bx", {{KeyCode::kCharacter, "x"}}},
      {"\xc3(\x80\xe0\x80\x80\xed\xa0\x80y",
       {{KeyCode::kCharacter, "("}, {KeyCode::kCharacter, "y"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalTextTest, WrapsAtBlanksByDisplayWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    Lines lines;
  } cases[] = {
      {"ä ö ü", 5, {"ä ö ü"}},  // five columns, eight bytes
      {"eins zwei drei", 9, {"eins zwei", "drei"}},
      {"kurz überlangeswort x", 6, {"kurz", "überlangeswort", "x"}},
      {"a  b\n\nc", 10, {"a b", "", "c"}},
      {"", 10, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(posix_system::WrapText(c.text, c.width), c.lines) << c.text;
  EXPECT_EQ(posix_system::DisplayWidth("a\xe4\xb8\xad"
                                       "e\xcc\x81"),
            4u);  // a, a wide one, e + accent
}

}  // namespace
}  // namespace dmx::test
