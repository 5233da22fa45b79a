#include "platform/posix_system/terminal_form.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "platform/posix_system/terminal_text.h"

namespace dmx::posix_system {
namespace {

// About the average glyph of a dialog font (5 pixels at 96 dots per inch), so that labels wrap
// where the window would wrap them.
constexpr int kTwipsPerColumn = 75;
// Room for the focus mark "> ".
constexpr std::size_t kMargin = 2;

// Rounds down: 1200 twips are 16 columns, 74 are none. Negative lengths give 0 instead of wrapping
// to a huge unsigned number.
std::size_t Columns(int twips) {
  return twips > 0 ? static_cast<std::size_t>(twips / kTwipsPerColumn) : 0;
}

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Needs position <= text.size(). In "aé" (bytes 61 C3 A9) position 3 steps to 2, a continuation
// byte, and on to 1, where the é starts.
std::size_t PreviousBoundary(const std::string& text, std::size_t position) {
  if (position == 0) return 0;
  --position;
  while (position > 0 && IsContinuation(text[position])) --position;
  return position;
}

// The reverse of PreviousBoundary: in "aé" position 1 skips the continuation byte at 2 and stops
// at 3, the end.
std::size_t NextBoundary(const std::string& text, std::size_t position) {
  if (position >= text.size()) return text.size();
  ++position;
  while (position < text.size() && IsContinuation(text[position])) ++position;
  return position;
}

// The cursor on a character boundary inside the text, whatever changed the text meanwhile.
std::size_t ClampCursor(const std::string& text, std::size_t cursor) {
  cursor = std::min(cursor, text.size());
  while (cursor > 0 && cursor < text.size() && IsContinuation(text[cursor])) --cursor;
  return cursor;
}

// Always returns at least one line, and a trailing line feed adds an empty one: "a\n" gives "a"
// and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace

TerminalForm::TerminalForm(platform::FormControls& controls) : controls_(controls) {
  const auto& all = controls.Description().controls;
  std::vector<std::size_t> order(all.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (all[a].top != all[b].top) return all[a].top < all[b].top;
    return all[a].left < all[b].left;
  });

  // A control whose middle lies within the height of a row's first control stands in that row.
  for (std::size_t i : order) {
    const auto& control = all[i];
    int middle = control.top + control.height / 2;
    if (!rows_.empty()) {
      const auto& first = all[rows_.back().front()];
      if (middle >= first.top && middle < first.top + std::max(first.height, 1)) {
        rows_.back().push_back(i);
        continue;
      }
    }
    rows_.push_back({i});
  }
  for (auto& row : rows_) {
    std::stable_sort(row.begin(), row.end(),
                     [&](std::size_t a, std::size_t b) { return all[a].left < all[b].left; });
  }

  // Focus stops: each text box, and each option group as one, in tab order.
  std::map<std::string, std::size_t> groups;
  for (const auto& row : rows_) {
    for (std::size_t i : row) {
      const auto& control = all[i];
      if (control.kind == platform::ControlKind::kTextBox) {
        stops_.push_back({true, {i}, control.tabIndex});
      } else if (control.kind == platform::ControlKind::kOptionButton) {
        auto [found, added] = groups.try_emplace(control.group, stops_.size());
        if (added) stops_.push_back({false, {}, control.tabIndex});
        Stop& group = stops_[found->second];
        group.controls.push_back(i);
        group.tabIndex = std::min(group.tabIndex, control.tabIndex);
      }
    }
  }
  std::stable_sort(stops_.begin(), stops_.end(),
                   [](const Stop& a, const Stop& b) { return a.tabIndex < b.tabIndex; });
  for (std::size_t s = 0; s < stops_.size(); ++s) {
    for (std::size_t i : stops_[s].controls) {
      if (all[i].initialFocus) focus_ = s;
    }
  }
  EnterFocus();
}

// Puts the cursor behind the last character on arrival at a text box. Option groups do not use
// cursor_, and the range check covers a form without stops.
void TerminalForm::EnterFocus() {
  if (focus_ < stops_.size() && stops_[focus_].textBox) {
    cursor_ = controls_.TextAt(stops_[focus_].controls.front()).size();
  }
}

void TerminalForm::MoveFocus(int step) {
  if (stops_.empty()) return;
  auto count = static_cast<std::ptrdiff_t>(stops_.size());
  // Adding count keeps the dividend from going negative: with 3 stops, step -1 from stop 0 gives
  // (0 - 1 + 3) % 3 = 2.
  auto next = (static_cast<std::ptrdiff_t>(focus_) + step % count + count) % count;
  focus_ = static_cast<std::size_t>(next);
  EnterFocus();
}

bool TerminalForm::HandleKey(const Key& key) {
  switch (key.code) {
    // Handled before the check for stops, so a form with nothing to focus can still be closed.
    case KeyCode::kEnter:
      return true;
    case KeyCode::kTab:
      MoveFocus(1);
      return false;
    case KeyCode::kBackTab:
      MoveFocus(-1);
      return false;
    default:
      break;
  }
  if (stops_.empty()) return false;
  const Stop& stop = stops_[focus_];
  if (stop.textBox) {
    HandleTextKey(stop.controls.front(), key);
  } else {
    HandleOptionKey(stop, key);
  }
  return false;
}

std::size_t TerminalForm::SelectedOption(const Stop& stop) const {
  for (std::size_t n = 0; n < stop.controls.size(); ++n) {
    if (controls_.ValueAt(stop.controls[n])) return n;
  }
  return stop.controls.size();
}

void TerminalForm::HandleOptionKey(const Stop& stop, const Key& key) {
  std::size_t count = stop.controls.size();
  std::size_t selected = SelectedOption(stop);
  // count means "no choice" and leaves the options as they are.
  std::size_t choice = count;
  switch (key.code) {
    case KeyCode::kCharacter:
      // Digits count from 1 as the screen shows them. In a group of 3, "7" gives choice 6, which
      // the check at the end discards.
      if (key.character.size() == 1 && key.character[0] >= '1' && key.character[0] <= '9') {
        choice = static_cast<std::size_t>(key.character[0] - '1');
      }
      break;
    case KeyCode::kUp:
    case KeyCode::kLeft:
      // Wraps around: with 3 options, going up from 0 gives (0 + 3 - 1) % 3 = 2. When nothing is
      // selected, up starts at the last option and down at the first. A group has at least one
      // control, so count is not 0 here.
      choice = selected == count ? count - 1 : (selected + count - 1) % count;
      break;
    case KeyCode::kDown:
    case KeyCode::kRight:
      choice = selected == count ? 0 : (selected + 1) % count;
      break;
    default:
      break;
  }
  if (choice < count) controls_.SetValueAt(stop.controls[choice], true);
}

void TerminalForm::HandleTextKey(std::size_t control, const Key& key) {
  // Edits a copy, so the control sees one finished text per key.
  std::string text = controls_.TextAt(control);
  std::size_t cursor = ClampCursor(text, cursor_);
  switch (key.code) {
    case KeyCode::kCharacter:
      text.insert(cursor, key.character);
      cursor += key.character.size();
      break;
    case KeyCode::kBackspace: {
      // At the start of the text both offsets are 0 and nothing is erased; Delete at the end
      // likewise erases zero bytes.
      std::size_t start = PreviousBoundary(text, cursor);
      text.erase(start, cursor - start);
      cursor = start;
      break;
    }
    case KeyCode::kDelete:
      text.erase(cursor, NextBoundary(text, cursor) - cursor);
      break;
    case KeyCode::kLeft:
      cursor = PreviousBoundary(text, cursor);
      break;
    case KeyCode::kRight:
      cursor = NextBoundary(text, cursor);
      break;
    case KeyCode::kHome:
      cursor = 0;
      break;
    case KeyCode::kEnd:
      cursor = text.size();
      break;
    case KeyCode::kClearText:
      text.clear();
      cursor = 0;
      break;
    default:
      break;
  }
  cursor_ = cursor;
  // Pure cursor movement leaves the text equal and does not reach SetTextAt.
  if (text != controls_.TextAt(control)) controls_.SetTextAt(control, text);
}

TerminalForm::Block TerminalForm::ControlBlock(std::size_t control) const {
  switch (controls_.Description().controls[control].kind) {
    case platform::ControlKind::kLabel:
      return LabelBlock(control);
    case platform::ControlKind::kOptionButton:
      return OptionBlock(control);
    case platform::ControlKind::kTextBox:
      return TextBoxBlock(control);
  }
  return {};
}

// A label wraps at its width only when the form lets it; its own line breaks always count.
TerminalForm::Block TerminalForm::LabelBlock(std::size_t control) const {
  const auto& label = controls_.Description().controls[control];
  if (label.wordWrap) {
    return {WrapText(label.caption, std::max<std::size_t>(Columns(label.width), 8))};
  }
  return {SplitLines(label.caption)};
}

// "2 (*) Caption": its place in the group, whether it is selected, its caption; the cursor on the
// mark.
TerminalForm::Block TerminalForm::OptionBlock(std::size_t control) const {
  const std::string number = OptionNumber(control);
  return {{number + (controls_.ValueAt(control) ? " (*) " : " ( ) ") +
           controls_.Description().controls[control].caption},
          number.size() + 2};
}

std::string TerminalForm::OptionNumber(std::size_t control) const {
  for (const Stop& stop : stops_) {
    const auto found = std::find(stop.controls.begin(), stop.controls.end(), control);
    if (found != stop.controls.end()) return std::to_string(found - stop.controls.begin() + 1);
  }
  return "?";
}

// "[text    ]" as wide as the box; the cursor where the text's cursor is.
TerminalForm::Block TerminalForm::TextBoxBlock(std::size_t control) const {
  const auto& box = controls_.Description().controls[control];
  const std::string& text = controls_.TextAt(control);
  std::string field = "[" + text;
  PadToColumn(field, 1 + std::max<std::size_t>(Columns(box.width), 1));
  return {{field + "]"}, 1 + DisplayWidth(text.substr(0, ClampCursor(text, cursor_)))};
}

std::vector<std::string> TerminalForm::HelpLines() const {
  std::vector<std::string> help;
  std::string first = "Enter closes the window.";
  if (stops_.size() > 1) first += "  Tab moves to the next field.";
  help.push_back(first);
  if (stops_.empty()) return help;
  const Stop& stop = stops_[focus_];
  if (stop.textBox) {
    help.push_back("Type to edit; Backspace, Delete, arrows, Home, End; Ctrl-U clears.");
  } else if (stop.controls.size() <= 9) {
    help.push_back("Keys 1-" + std::to_string(stop.controls.size()) +
                   " or the arrow keys choose an option.");
  } else {
    help.push_back("The arrow keys or keys 1-9 choose an option.");
  }
  return help;
}

TerminalForm::Screen TerminalForm::Render() const {
  Screen screen;
  const platform::FormDescription& form = controls_.Description();
  screen.lines.push_back(form.caption);
  screen.lines.push_back(std::string(std::max<std::size_t>(DisplayWidth(form.caption), 1), '='));
  screen.lines.push_back("");

  // The control that carries the focus mark: the text box, or the group's selected option.
  std::size_t marked = form.controls.size();
  if (!stops_.empty()) {
    const Stop& stop = stops_[focus_];
    std::size_t selected = stop.textBox ? 0 : SelectedOption(stop);
    marked = stop.controls[selected < stop.controls.size() ? selected : 0];
  }

  for (const auto& row : rows_) {
    std::vector<std::string> lines;
    bool markedRow = false;
    for (std::size_t i : row) {
      const Block block = ControlBlock(i);
      std::size_t column = kMargin + Columns(form.controls[i].left);
      for (const auto& line : lines) column = std::max(column, DisplayWidth(line) + 1);
      if (lines.size() < block.lines.size()) lines.resize(block.lines.size());
      for (std::size_t n = 0; n < block.lines.size(); ++n) {
        PadToColumn(lines[n], column);
        lines[n] += block.lines[n];
      }
      if (i == marked) {
        markedRow = true;
        screen.cursorLine = screen.lines.size();
        screen.cursorColumn = column + block.markColumn;
      }
    }
    if (lines.empty()) continue;
    if (markedRow) lines.front().replace(0, kMargin, "> ");
    screen.lines.insert(screen.lines.end(), lines.begin(), lines.end());
  }

  screen.lines.push_back("");
  std::vector<std::string> help = HelpLines();
  if (marked == form.controls.size()) {
    screen.cursorLine = screen.lines.size() + help.size() - 1;
    screen.cursorColumn = DisplayWidth(help.back());
  }
  screen.lines.insert(screen.lines.end(), help.begin(), help.end());
  return screen;
}

}  // namespace dmx::posix_system
