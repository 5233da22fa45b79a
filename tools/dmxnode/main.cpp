// dmxnode: a receiving computer for the network plug-in that puts the levels onto real DMX
// through OLA.
#include <glib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "dmx_version.h"
#include "tools/common/command_line.h"
#include "tools/common/exit_status.h"
#include "tools/dmxnode/run_node.h"

namespace {

using dmx::mon::Number;
using dmx::mon::UsageError;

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
  // Handled before the option parser and only as the sole argument; a failed write to standard
  // output turns the status into kExitUsage.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return std::printf("dmxnode %s\n", DMX_VERSION) < 0 ? dmx::mon::kExitUsage : 0;
  }
  // An option arrives as text and stays null when it was not given, so the defaults in NodeOptions
  // hold; the g_auto types free the strings when main returns.
  g_autofree gchar* address = nullptr;
  g_autofree gchar* port = nullptr;
  g_autofree gchar* universe = nullptr;
  g_autofree gchar* olaPort = nullptr;
  g_auto(GStrv) from = nullptr;
  g_autofree gchar* poll = nullptr;
  g_autofree gchar* pollInterval = nullptr;
  g_autofree gchar* timeout = nullptr;
  // Numbers are declared as strings too, so that Number can be given a range and an option name
  // for each of them; GLib reads the table up to the null entry.
  GOptionEntry entries[] = {
      {"address", 'a', 0, G_OPTION_ARG_STRING, &address,
       "Local address to listen on (default: every IPv4 and IPv6 address)", "ADDR"},
      {"port", 'p', 0, G_OPTION_ARG_STRING, &port, "UDP port (default 3333; 0: any free port)",
       "PORT"},
      {"universe", 'u', 0, G_OPTION_ARG_STRING, &universe, "OLA universe (default 1)", "N"},
      {"ola-port", 0, 0, G_OPTION_ARG_STRING, &olaPort,
       "Port of olad's RPC server on this machine (default 9010)", "PORT"},
      {"from", 'f', 0, G_OPTION_ARG_STRING_ARRAY, &from,
       "Take frames only from this sender; repeat for more (default: any sender)", "HOST"},
      {"poll", 0, 0, G_OPTION_ARG_STRING, &poll,
       "Poll the plug-in on HOST at the port its frames come from, and report its answers and "
       "its silence",
       "HOST"},
      {"poll-interval", 0, 0, G_OPTION_ARG_STRING, &pollInterval,
       "Milliseconds between polls (default 2000); silent after three without a sign", "MS"},
      {"timeout", 't', 0, G_OPTION_ARG_STRING, &timeout,
       "Stop when no datagram arrived for MS milliseconds", "MS"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

  dmx::node::NodeOptions options;
  try {
    dmx::mon::ParseOptions("dmxnode", "", kSummary, kDescription, entries, argc, argv);
    // What the parser leaves behind argv[0] is no option, and dmxnode takes no other arguments.
    if (argc > 1) throw UsageError(std::string("unexpected argument '") + argv[1] + "'");
    if (address != nullptr) options.address = address;
    if (port != nullptr) {
      // The range check makes the narrowing cast lossless; 0 is let through and asks for any free
      // port.
      options.port = static_cast<std::uint16_t>(Number(port, "--port", 0, 65535));
    }
    if (universe != nullptr) {
      options.universe = static_cast<std::uint32_t>(Number(universe, "--universe", 0, UINT_MAX));
    }
    if (olaPort != nullptr) {
      options.olaPort = static_cast<std::uint16_t>(Number(olaPort, "--ola-port", 1, 65535));
    }
    // GLib ends the array with a null pointer, and the array itself is null when --from was never
    // given.
    for (gchar** host = from; host != nullptr && *host != nullptr; ++host) {
      options.from.emplace_back(*host);
    }
    if (poll != nullptr) options.poll = poll;
    if (pollInterval != nullptr) {
      // An interval without a host to poll would have no effect, so it is turned down instead of
      // being dropped silently.
      if (poll == nullptr) throw UsageError("--poll-interval needs --poll");
      // With a 32-bit int the ceiling is 536870911 ms, so even the three intervals after which a
      // plug-in counts as silent, 1610612733 ms, fit an int.
      options.pollIntervalMs =
          static_cast<int>(Number(pollInterval, "--poll-interval", 50, INT_MAX / 4));
    }
    if (timeout != nullptr) {
      options.timeoutMs = static_cast<int>(Number(timeout, "--timeout", 1, INT_MAX));
    }
  } catch (const UsageError& error) {
    // Usage errors end here, before a socket is opened; RunNode reports its own failures and stays
    // outside the try.
    std::fprintf(stderr, "dmxnode: %s\n%s", error.Text().c_str(), kUsage);
    return dmx::mon::kExitUsage;
  }
  // options holds its own copies and lives until RunNode returns, which the node relies on because
  // it keeps only a reference.
  return dmx::node::RunNode(options);
}
