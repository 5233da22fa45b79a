// The functions and data a shared library file offers other modules: its defined global
// dynamic symbols.
#pragma once

#include <set>
#include <string>

namespace dmx::test {

// Empty when the file is not a 64-bit ELF file.
std::set<std::string> DefinedDynamicSymbols(const std::string& path);

}  // namespace dmx::test
