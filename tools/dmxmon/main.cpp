// dmxmon: the receiving end of the network plug-in. Listens for frame datagrams and shows the
// universe, or polls a plug-in's socket.
#include <glib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "dmx_version.h"
#include "tools/common/command_line.h"
#include "tools/common/exit_status.h"
#include "tools/dmxmon/listen_command.h"
#include "tools/dmxmon/poll_command.h"

namespace {

using dmx::mon::kExitUsage;
using dmx::mon::Number;
using dmx::mon::UsageError;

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

// Parses the options of one command; what is left in argv are its operands.
void ParseOptions(const char* command, const char* operands, const char* summary,
                  GOptionEntry* entries, int& argc, char**& argv) {
  // The command is joined to the program name because argv[0] holds only the command here.
  dmx::mon::ParseOptions(std::string("dmxmon ") + command, operands, summary, kStatuses, entries,
                         argc, argv);
}

// Collects the options as strings, checks them and fills ListenOptions before anything is opened.
// A pointer still null afterwards means the option was not given, and the default in ListenOptions
// stays.
int Listen(int argc, char** argv) {
  g_autofree gchar* address = nullptr;
  g_autofree gchar* port = nullptr;
  g_autofree gchar* count = nullptr;
  g_autofree gchar* timeout = nullptr;
  g_autofree gchar* levels = nullptr;
  // The entries hold the addresses of the pointers above, which GLib fills with allocated strings;
  // g_autofree releases them on every return. The all-null entry ends the table.
  GOptionEntry entries[] = {
      {"address", 'a', 0, G_OPTION_ARG_STRING, &address,
       "Local address to listen on (default 0.0.0.0; IPv6 literals work too)", "ADDR"},
      {"port", 'p', 0, G_OPTION_ARG_STRING, &port, "UDP port (default 3333; 0: any free port)",
       "PORT"},
      {"count", 'c', 0, G_OPTION_ARG_STRING, &count, "Stop after N valid frames", "N"},
      {"timeout", 't', 0, G_OPTION_ARG_STRING, &timeout,
       "Stop when no datagram arrived for MS milliseconds", "MS"},
      {"levels", 'l', 0, G_OPTION_ARG_STRING, &levels,
       "Levels in the live view: dec (0-255, the default), percent (0-100) or hex (00-FF)",
       "FORMAT"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  dmx::mon::ListenOptions options;
  try {
    ParseOptions("listen", "",
                 "Receives frame datagrams, reports malformed ones and shows the universe: a\n"
                 "live view on a terminal, otherwise one line per frame with the sender and the\n"
                 "channels that changed. In the live view PageUp/PageDown, the arrow keys,\n"
                 "Home/End and space scroll the channels; d, p and h show the levels in\n"
                 "decimal, percent and hexadecimal.",
                 entries, argc, argv);
    // argv[0] is the command itself, so an argc of 1 means no operands are left.
    if (argc > 1) throw UsageError(std::string("unexpected argument '") + argv[1] + "'");
    if (address != nullptr) options.address = address;
    if (port != nullptr) {
      // The upper bound makes the cast lossless. Port 0 is allowed here, unlike for poll, because
      // a listener can take any free port.
      options.port = static_cast<std::uint16_t>(Number(port, "--port", 0, 65535));
    }
    // The lower bound is 1 because RunListen compares only after a datagram was handled: a count
    // of 0 would still take one, even a malformed one, before stopping.
    if (count != nullptr) options.count = Number(count, "--count", 1, G_MAXUINT64);
    if (timeout != nullptr) {
      // INT_MAX is the bound because the timeout is kept and waited for as an int.
      options.timeoutMs = static_cast<int>(Number(timeout, "--timeout", 1, INT_MAX));
    }
    if (levels != nullptr) {
      // Copied to a std::string so that == compares the text and not the pointers.
      const std::string format = levels;
      if (format == "dec") {
        options.levels = dmx::mon::LevelFormat::kDecimal;
      } else if (format == "percent") {
        options.levels = dmx::mon::LevelFormat::kPercent;
      } else if (format == "hex") {
        options.levels = dmx::mon::LevelFormat::kHex;
      } else {
        throw UsageError("--levels: expected dec, percent or hex, not '" + format + "'");
      }
    }
  } catch (const UsageError& error) {
    // The particular error comes first, then the general usage text.
    std::fprintf(stderr, "dmxmon listen: %s\n%s", error.Text().c_str(), kUsage);
    return kExitUsage;
  }
  return dmx::mon::RunListen(options);
}

// Follows the same steps as Listen, but with two required operands.
int Poll(int argc, char** argv) {
  g_autofree gchar* selector = nullptr;
  g_autofree gchar* timeout = nullptr;
  GOptionEntry entries[] = {
      {"selector", 's', 0, G_OPTION_ARG_STRING, &selector,
       "Reply selector 0..255: 0 asks for the acknowledgement, others for the poll reply "
       "(default 1)",
       "N"},
      {"timeout", 't', 0, G_OPTION_ARG_STRING, &timeout,
       "How long to wait for the answer (default 2000)", "MS"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  dmx::mon::PollOptions options;
  try {
    ParseOptions("poll", "HOST PORT",
                 "Sends one poll to HOST:PORT, the socket of a network plug-in, and shows the\n"
                 "answer decoded.",
                 entries, argc, argv);
    // The three are the command, HOST and PORT, so argv[1] and argv[2] exist below.
    if (argc != 3) throw UsageError("expected HOST and PORT");
    options.host = argv[1];
    // Starts at 1, since port 0 names no port that a poll could be sent to.
    options.port = static_cast<std::uint16_t>(Number(argv[2], "PORT", 1, 65535));
    if (selector != nullptr) {
      // The range 0 to 255 is exactly what the cast to one byte can hold.
      options.selector = static_cast<std::uint8_t>(Number(selector, "--selector", 0, 255));
    }
    if (timeout != nullptr) {
      options.timeoutMs = static_cast<int>(Number(timeout, "--timeout", 1, INT_MAX));
    }
  } catch (const UsageError& error) {
    std::fprintf(stderr, "dmxmon poll: %s\n%s", error.Text().c_str(), kUsage);
    return kExitUsage;
  }
  return dmx::mon::RunPoll(options);
}

}  // namespace

// Picks the command from argv[1] and returns its status as the exit status. Only --version, --help
// and -h are handled here; options after a command are left to that command.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  // Accepted only on its own: with a further argument it falls through to the unknown command
  // message.
  if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
    // printf returns a negative number when writing fails, and the exit status then shows the
    // failure.
    return std::printf("dmxmon %s\n", DMX_VERSION) < 0 ? kExitUsage : dmx::mon::kExitOk;
  }
  // The command stands where the program name would; the options follow it.
  if (std::strcmp(argv[1], "listen") == 0) return Listen(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "poll") == 0) return Poll(argc - 1, argv + 1);
  // Help that was asked for is a success on standard output, while a missing command prints the
  // same text to standard error with kExitUsage.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return dmx::mon::kExitOk;
  }
  std::fprintf(stderr, "dmxmon: unknown command '%s'\n%s", argv[1], kUsage);
  return kExitUsage;
}
