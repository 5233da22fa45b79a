// What the two dmxhost programs share around the script: exit statuses, usage, messages on
// standard error and reading the script. Each system's program adds registration and the COM
// it creates the class with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/script.h"

namespace dmx::host {

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// A status as the transcript writes it: "0x" and eight upper-case hexadecimal digits.
std::string HexStatus(std::int32_t status);

// Prints "dmxhost: MESSAGE" on one line of standard error, with what came from outside (paths,
// registry and settings texts, script lines) escaped, and gives `status` back.
int Fail(int status, const std::string& message);

// The usage lines on standard error; gives kUsage back.
int Usage();

// `dmxhost --help`: the commands, the script language and the exit statuses on standard output.
int Help();

// What `register`/`unregister` did, on standard output: "registered PROGID from FILE" for each
// class the file holds ("registered FILE" when none could be named).
void ReportRegistration(bool registered, const std::vector<std::string>& progIds,
                        const std::string& file);

// The script at `path`, or standard input when `fromInput`; nothing, after saying why on
// standard error, when it cannot be read or parsed (nothing of it runs then).
std::optional<std::vector<ParsedLine>> ReadScript(const std::filesystem::path& path,
                                                  bool fromInput);

}  // namespace dmx::host
