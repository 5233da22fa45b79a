#include "platform/posix_system/terminal_text.h"

#include <glib.h>

namespace dmx::posix_system {

std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  const gchar* end = text.data() + text.size();
  for (const gchar* p = text.data(); p < end;) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib returns -1 for invalid bytes and -2 for a character cut short; moving on by one byte
    // guarantees progress.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // A stray byte still takes a cell when the terminal shows it.
      ++width;
      ++p;
      continue;
    }
    if (g_unichar_iswide(c)) {
      width += 2;
    } else if (!g_unichar_iszerowidth(c)) {
      width += 1;
    }
    p = g_utf8_next_char(p);
  }
  return width;
}

// Breaks at blanks only, so a word wider than width gets a line of its own, uncut. Runs of blanks
// shrink to one.
std::vector<std::string> WrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
    std::string line;
    std::size_t lineWidth = 0;
    std::size_t position = 0;
    while (position < paragraph.size()) {
      std::size_t blank = paragraph.find(' ', position);
      std::string word =
          paragraph.substr(position, blank == std::string::npos ? blank : blank - position);
      position = blank == std::string::npos ? paragraph.size() : blank + 1;
      if (word.empty()) continue;
      std::size_t wordWidth = DisplayWidth(word);
      // At width 8, "one two three" first gives 3 + 1 + 3 = 7, which fits; adding "three" would
      // make 13, so it starts a new line.
      if (!line.empty() && lineWidth + 1 + wordWidth > width) {
        lines.push_back(line);
        line.clear();
        lineWidth = 0;
      }
      if (!line.empty()) {
        line.push_back(' ');
        ++lineWidth;
      }
      line += word;
      lineWidth += wordWidth;
    }
    // Also runs for an empty paragraph, which keeps blank lines.
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void PadToColumn(std::string& line, std::size_t column) {
  std::size_t width = DisplayWidth(line);
  if (width < column) line.append(column - width, ' ');
}

}  // namespace dmx::posix_system
