// A form as a character terminal shows it: the caption, the controls in reading order (rows by
// their top, then left to right), option buttons numbered and marked "(*)" when selected, text
// boxes in brackets, and a line of help. Tab moves the focus between the option groups and the
// text boxes; the focused one gets a "> " in the margin. Enter asks to close the window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/posix_system/terminal_keys.h"
#include "platform/ui_service.h"

namespace dmx::posix_system {

class TerminalForm {
 public:
  struct Screen {
    std::vector<std::string> lines;
    // Where the terminal's cursor belongs, counted from 0.
    std::size_t cursorLine = 0;
    std::size_t cursorColumn = 0;
  };

  explicit TerminalForm(platform::FormControls& controls);

  // Applies one key to the controls; true for the key that closes the window.
  bool HandleKey(const Key& key);

  Screen Render() const;

 private:
  struct Stop {
    bool textBox = false;
    std::vector<std::size_t> controls;  // an option group in display order, or one text box
    int tabIndex = 0;
  };

  void MoveFocus(int step);
  void EnterFocus();
  void HandleOptionKey(const Stop& stop, const Key& key);
  void HandleTextKey(std::size_t control, const Key& key);
  // The selected option of the group, or its count when none is.
  std::size_t SelectedOption(const Stop& stop) const;
  // A control's lines, and the column of its first line where the cursor goes when it has the
  // focus.
  struct Block {
    std::vector<std::string> lines;
    std::size_t markColumn = 0;
  };
  Block ControlBlock(std::size_t control) const;
  Block LabelBlock(std::size_t control) const;
  Block OptionBlock(std::size_t control) const;
  Block TextBoxBlock(std::size_t control) const;
  // The option's place in its group, counted from 1.
  std::string OptionNumber(std::size_t control) const;
  std::vector<std::string> HelpLines() const;

  platform::FormControls& controls_;
  std::vector<std::vector<std::size_t>> rows_;
  std::vector<Stop> stops_;
  std::size_t focus_ = 0;   // index into stops_
  std::size_t cursor_ = 0;  // byte offset in the focused text box
};

}  // namespace dmx::posix_system
