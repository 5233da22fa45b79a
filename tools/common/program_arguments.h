// The arguments a program was started with, as UTF-8 text: as given on Linux, from the system's
// UTF-16 command line on Windows (whose `argv` is in the ANSI code page).
#pragma once

#include <string>
#include <vector>

namespace dmx::tools {

// Every argument, the program's name first.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace dmx::tools
