// dmxnode: a receiving computer for the network plug-in that puts the levels onto real DMX
// through OLA.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dmx_version.h"
#include "tools/common/command_line.h"
#include "tools/common/exit_status.h"
#include "tools/common/program_arguments.h"
#include "tools/dmxnode/run_node.h"

namespace {

using dmx::tools::Number;
using dmx::tools::UsageError;

constexpr const char* kUsage =
    "usage: dmxnode [--address ADDR] [--port PORT] [--universe N] [--ola-port PORT]\n"
    "               [--from HOST]... [--poll HOST [--poll-interval MS]] [--timeout MS]\n"
    "       dmxnode --help\n";

constexpr const char* kSummary =
    "Receives the frame datagrams of the network plug-in and hands the levels of each valid\n"
    "frame to a universe of olad, the OLA daemon on this machine, which drives the outputs\n"
    "patched to it. Malformed datagrams are counted and reported, never forwarded. Without\n"
    "olad it keeps receiving and connects when olad is there; OLA always gets the latest\n"
    "levels. On a terminal a status line shows what arrives; everything else is written to\n"
    "standard error.";

constexpr const char* kDescription =
    "Exit status: 0 stopped (by a signal, or by --timeout after something arrived), 1 nothing\n"
    "arrived within --timeout, 2 wrong usage, 3 the address cannot be used (unknown, cannot\n"
    "bind).";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = dmx::tools::ProgramArguments(argc, argv);
  if (arguments.size() == 2 && arguments[1] == "--version") {
    return std::printf("dmxnode %s\n", DMX_VERSION) < 0 ? dmx::tools::kExitUsage : 0;
  }
  static constexpr dmx::tools::Option kOptions[] = {
      {"address", 'a', "ADDR", "Local address to listen on (default: every IPv4 and IPv6 address)"},
      {"port", 'p', "PORT", "UDP port (default 3333; 0: any free port)"},
      {"universe", 'u', "N", "OLA universe (default 1)"},
      {"ola-port", 0, "PORT", "Port of olad's RPC server on this machine (default 9010)"},
      {"from", 'f', "HOST",
       "Take frames only from this sender; repeat for more (default: any sender)"},
      {"poll", 0, "HOST",
       "Poll the plug-in on HOST at the port its frames come from, and report its answers and "
       "its silence"},
      {"poll-interval", 0, "MS",
       "Milliseconds between polls (default 2000); silent after three without a sign"},
      {"timeout", 't', "MS", "Stop when no datagram arrived for MS milliseconds"},
  };

  dmx::dmxnode::NodeOptions options;
  try {
    const auto parsed =
        dmx::tools::ParseOptions("dmxnode", "", kSummary, kDescription, kOptions, arguments);
    if (parsed.helpShown) return 0;
    if (!parsed.operands.empty()) {
      throw UsageError("unexpected argument '" + parsed.operands.front() + "'");
    }
    if (const auto* address = parsed.Last("address")) options.address = *address;
    if (const auto* port = parsed.Last("port")) {
      options.port = static_cast<std::uint16_t>(Number(*port, "--port", 0, 65535));
    }
    if (const auto* universe = parsed.Last("universe")) {
      options.universe = static_cast<std::uint32_t>(Number(*universe, "--universe", 0, UINT_MAX));
    }
    if (const auto* olaPort = parsed.Last("ola-port")) {
      options.olaPort = static_cast<std::uint16_t>(Number(*olaPort, "--ola-port", 1, 65535));
    }
    options.from = parsed.All("from");
    const auto* poll = parsed.Last("poll");
    if (poll != nullptr) options.poll = *poll;
    if (const auto* pollInterval = parsed.Last("poll-interval")) {
      if (poll == nullptr) throw UsageError("--poll-interval needs --poll");
      options.pollIntervalMs =
          static_cast<int>(Number(*pollInterval, "--poll-interval", 50, INT_MAX / 4));
    }
    if (const auto* timeout = parsed.Last("timeout")) {
      options.timeoutMs = static_cast<int>(Number(*timeout, "--timeout", 1, INT_MAX));
    }
  } catch (const UsageError& error) {
    std::fprintf(stderr, "dmxnode: %s\n%s", error.Text().c_str(), kUsage);
    return dmx::tools::kExitUsage;
  }
  return dmx::dmxnode::RunNode(options);
}
