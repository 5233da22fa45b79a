// dmxmon: the receiving end of the network plug-in. Listens for frame datagrams and shows the
// universe, or polls a plug-in's socket.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "dmx_version.h"
#include "tools/common/command_line.h"
#include "tools/common/exit_status.h"
#include "tools/common/program_arguments.h"
#include "tools/dmxmon/listen_command.h"
#include "tools/dmxmon/poll_command.h"

namespace {

using dmx::tools::kExitUsage;
using dmx::tools::Number;
using dmx::tools::Option;
using dmx::tools::UsageError;

// Goes to standard error after wrong usage and to standard output for --help.
constexpr const char* kUsage =
    "usage: dmxmon listen [--address ADDR] [--port PORT] [--count N] [--timeout MS]\n"
    "                     [--levels dec|percent|hex]\n"
    "       dmxmon poll HOST PORT [--selector N] [--timeout MS]\n"
    "       dmxmon COMMAND --help\n";

// Handed to the shared option parser with each command's summary.
constexpr const char* kStatuses =
    "Exit status: 0 done as asked, 1 nothing (or not the expected answer) arrived in time,\n"
    "2 wrong usage, 3 the address cannot be used (unknown, cannot bind, cannot send).";

// Parses the options of one command; `arguments` begin with the command.
dmx::tools::ParsedOptions ParseOptions(const char* command, const char* operands,
                                       const char* summary, std::span<const Option> options,
                                       const std::vector<std::string>& arguments) {
  return dmx::tools::ParseOptions(std::string("dmxmon ") + command, operands, summary, kStatuses,
                                  options, arguments);
}

int Listen(const std::vector<std::string>& arguments) {
  static constexpr Option kOptions[] = {
      {"address", 'a', "ADDR",
       "Local address to listen on (default 0.0.0.0; IPv6 literals work too)"},
      {"port", 'p', "PORT", "UDP port (default 3333; 0: any free port)"},
      {"count", 'c', "N", "Stop after N valid frames"},
      {"timeout", 't', "MS", "Stop when no datagram arrived for MS milliseconds"},
      {"levels", 'l', "FORMAT",
       "Levels in the live view: dec (0-255, the default), percent (0-100) or hex (00-FF)"},
  };
  dmx::dmxmon::ListenOptions options;
  try {
    const auto parsed = ParseOptions(
        "listen", "",
        "Receives frame datagrams, reports malformed ones and shows the universe: a\n"
        "live view on a terminal, otherwise one line per frame with the sender and the\n"
        "channels that changed. In the live view PageUp/PageDown, the arrow keys,\n"
        "Home/End and space scroll the channels; d, p and h show the levels in\n"
        "decimal, percent and hexadecimal; q or Ctrl-C quits.",
        kOptions, arguments);
    if (parsed.helpShown) return dmx::tools::kExitOk;
    if (!parsed.operands.empty()) {
      throw UsageError("unexpected argument '" + parsed.operands.front() + "'");
    }
    if (const auto* address = parsed.Last("address")) options.address = *address;
    if (const auto* port = parsed.Last("port")) {
      options.port = static_cast<std::uint16_t>(Number(*port, "--port", 0, 65535));
    }
    if (const auto* count = parsed.Last("count")) {
      options.count = Number(*count, "--count", 1, UINT64_MAX);
    }
    if (const auto* timeout = parsed.Last("timeout")) {
      options.timeoutMs = static_cast<int>(Number(*timeout, "--timeout", 1, INT_MAX));
    }
    if (const auto* levels = parsed.Last("levels")) {
      if (*levels == "dec") {
        options.levels = dmx::dmxmon::LevelFormat::kDecimal;
      } else if (*levels == "percent") {
        options.levels = dmx::dmxmon::LevelFormat::kPercent;
      } else if (*levels == "hex") {
        options.levels = dmx::dmxmon::LevelFormat::kHex;
      } else {
        throw UsageError("--levels: expected dec, percent or hex, not '" + *levels + "'");
      }
    }
  } catch (const UsageError& error) {
    std::fprintf(stderr, "dmxmon listen: %s\n%s", error.Text().c_str(), kUsage);
    return kExitUsage;
  }
  return dmx::dmxmon::RunListen(options);
}

int Poll(const std::vector<std::string>& arguments) {
  static constexpr Option kOptions[] = {
      {"selector", 's', "N",
       "Reply selector 0..255: 0 asks for the acknowledgement, others for the poll reply "
       "(default 1)"},
      {"timeout", 't', "MS", "How long to wait for the answer (default 2000)"},
  };
  dmx::dmxmon::PollOptions options;
  try {
    const auto parsed =
        ParseOptions("poll", "HOST PORT",
                     "Sends one poll to HOST:PORT, the socket of a network plug-in, and shows the\n"
                     "answer decoded.",
                     kOptions, arguments);
    if (parsed.helpShown) return dmx::tools::kExitOk;
    if (parsed.operands.size() != 2) throw UsageError("expected HOST and PORT");
    options.host = parsed.operands[0];
    options.port = static_cast<std::uint16_t>(Number(parsed.operands[1], "PORT", 1, 65535));
    if (const auto* selector = parsed.Last("selector")) {
      options.selector = static_cast<std::uint8_t>(Number(*selector, "--selector", 0, 255));
    }
    if (const auto* timeout = parsed.Last("timeout")) {
      options.timeoutMs = static_cast<int>(Number(*timeout, "--timeout", 1, INT_MAX));
    }
  } catch (const UsageError& error) {
    std::fprintf(stderr, "dmxmon poll: %s\n%s", error.Text().c_str(), kUsage);
    return kExitUsage;
  }
  return dmx::dmxmon::RunPoll(options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = dmx::tools::ProgramArguments(argc, argv);
  if (arguments.size() < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string& command = arguments[1];
  if (command == "--version" && arguments.size() == 2) {
    return std::printf("dmxmon %s\n", DMX_VERSION) < 0 ? kExitUsage : dmx::tools::kExitOk;
  }
  // The command stands where the program name would; the options follow it.
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (command == "listen") return Listen(rest);
  if (command == "poll") return Poll(rest);
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return dmx::tools::kExitOk;
  }
  std::fprintf(stderr, "dmxmon: unknown command '%s'\n%s", command.c_str(), kUsage);
  return kExitUsage;
}
