// Which settings addresses are stored: the same on every system, so that a host sees the same
// answer whichever store is below. They are the names the Windows registry can hold as keys
// (a store that nests sections treats each backslash as a step down).
#pragma once

#include <string>

namespace dmx::contract {

// Empty when `application` and `section` can address stored settings; otherwise why not:
// either contains a NUL, or has an empty part (it is empty, or starts or ends with a backslash,
// or has two in a row), or a part longer than 255 UTF-16 code units.
std::string UnstorableSettingsName(const std::string& application, const std::string& section);

// Runtime error 5 for saving under such an address, quoting both names (cut when long).
[[noreturn]] void ThrowUnstorableSettingsName(const std::string& application,
                                              const std::string& section,
                                              const std::string& reason);

}  // namespace dmx::contract
