#include "host/host_command.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "base/printable_text.h"

namespace dmx::host {

std::string HexStatus(std::int32_t status) {
  char text[16];
  // The cast gives the bit pattern of a negative status: -2147352567 prints as 0x80020009. That
  // takes 11 characters with the terminator, so 16 are enough.
  std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(status));
  return text;
}

int Fail(int status, const std::string& message) {
  const std::string line = "dmxhost: " + base::PrintableText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return status;
}

namespace {

constexpr const char* kUsageLines =
    "usage: dmxhost register FILE\n"
    "       dmxhost unregister FILE\n"
    "       dmxhost run PROGID [SCRIPT|-]\n"
    "       dmxhost --help\n"
    "       dmxhost --version\n";

constexpr const char* kHelp =
    "\n"
    "Commands:\n"
    "  register FILE       register the plug-in FILE for this user, as the system's\n"
    "                      registration tool does\n"
    "  unregister FILE     remove what registering FILE recorded\n"
    "  run PROGID [SCRIPT] create the class PROGID and run SCRIPT against it (standard\n"
    "                      input when SCRIPT is - or missing); one line is printed per call\n"
    "\n"
    "Script, one statement a line (blank lines and lines starting with # are skipped):\n"
    "  Member ARG ...      call a member by name; an argument is a decimal integer or\n"
    "                      \"text\" with \\\" and \\\\, both passed by reference\n"
    "  @wait MS            run the event loop for MS milliseconds\n"
    "  @until TEXT [MS]    run the event loop until the simulated machine records a line\n"
    "                      with TEXT (\"text\" when it has blanks) in the file DMXSIM_RECORD\n"
    "                      names, at most MS (default 5000) milliseconds; the script fails\n"
    "                      when none comes\n"
    "  @new                create another instance and make it current\n"
    "  @use N              make instance N current (1 is the first)\n"
    "  @box MS             the next message box stays up MS milliseconds, then is answered\n"
    "  @dialog [hold MS] NAME=VALUE ... close\n"
    "                      the next dialog is closed after setting these controls\n"
    "  @say \"TEXT\"         print TEXT as a line of its own\n"
    "  @explain N \"TEXT\"   print TEXT when the call before failed with runtime error N\n"
    "                      (@explain any: with any failure); the lines of the first kind\n"
    "                      that fits print, those of other kinds not\n"
    "  @quiet on|off       on: a call prints its line only when it fails\n"
    "\n"
    "A call prints \"Member -> RESULT\", \"Member -> error N: TEXT\" when the plug-in\n"
    "raised an error, or \"Member -> failed 0xHHHHHHHH (meaning)\" when the call failed.\n"
    "\n"
    "Exit status: 0 done, 1 a registration, the creation or the script failed,\n"
    "2 wrong usage or a script that cannot be read.\n";

}  // namespace

int Usage() {
  std::fputs(kUsageLines, stderr);
  return kUsage;
}

int Help() {
  std::fputs(kUsageLines, stdout);
  std::fputs(kHelp, stdout);
  return 0;
}

void ReportRegistration(bool registered, const std::vector<std::string>& progIds,
                        const std::string& file) {
  const std::string done = registered ? "registered " : "unregistered ";
  std::string lines;
  if (progIds.empty()) lines = base::PrintableText(done + file) + "\n";
  for (const auto& progId : progIds)
    lines += base::PrintableText(done + progId + " from " + file) + "\n";
  std::fwrite(lines.data(), 1, lines.size(), stdout);
}

std::optional<std::vector<ParsedLine>> ReadScript(const std::filesystem::path& path,
                                                  bool fromInput) {
  // UTF-8 whatever the system's own path encoding is; its characters are char8_t, hence the cast
  // below.
  const std::u8string utf8 = path.u8string();
  const std::string shown =
      fromInput ? std::string("<stdin>")
                : std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  try {
    if (fromInput) return ParseScript(std::cin);
    std::ifstream file(path);
    // Checked before parsing, because a file that did not open would otherwise read as an empty
    // script.
    if (!file) {
      Fail(kUsage, "cannot read script " + shown);
      return std::nullopt;
    }
    return ParseScript(file);
  } catch (const ScriptError& error) {
    // Only ScriptError is turned into a message; other exceptions pass on to the caller.
    Fail(kUsage, shown + ": " + error.what());
    return std::nullopt;
  }
}

}  // namespace dmx::host
