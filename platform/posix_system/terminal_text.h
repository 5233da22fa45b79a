// Measuring and wrapping UTF-8 text for a character terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dmx::posix_system {

// The columns the text takes: one per character, two for wide ones, none for combining marks.
std::size_t DisplayWidth(const std::string& text);

// The text broken into lines of at most `width` columns at blanks; line feeds in the text
// start new lines, and a word longer than a line keeps a line of its own.
std::vector<std::string> WrapText(const std::string& text, std::size_t width);

// `line` extended with blanks to `column` columns (unchanged when it is already as wide).
void PadToColumn(std::string& line, std::size_t column);

}  // namespace dmx::posix_system
