/*
 * Runs one loop that waits, receives a datagram, has CheckFrame judge it, hands the result to the
 * output and flushes. Each wait is the shorter of the time left before the timeout and the time
 * until the output wants a redraw, and keys are polled together with the socket. Finish gives the
 * terminal back before the summary is printed, so messages do not land inside the live view.
 */
#include "tools/dmxmon/listen_command.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tools/common/datagram_socket.h"
#include "tools/common/exit_status.h"
#include "tools/common/frame_check.h"
#include "tools/common/plural.h"
#include "tools/common/stop_signals.h"
#include "tools/dmxmon/listen_output.h"

namespace dmx::mon {
namespace {

using Clock = std::chrono::steady_clock;

// The shorter of two waits, -1 standing for no limit.
int ShorterWait(int a, int b) {
  // ShorterWait(-1, 40) is 40 and two negative waits stay negative; std::min alone would pick -1
  // and wait without limit.
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

int RunListen(const ListenOptions& options) {
  std::optional<DatagramSocket> socket;
  try {
    socket = DatagramSocket::Bound(options.address, options.port);
  } catch (const SocketError& error) {
    std::fprintf(stderr, "dmxmon: %s\n", error.what());
    return kExitSocket;
  }
  const std::string listening = socket->LocalAddress();
  std::fprintf(stderr, "dmxmon: listening on %s\n", listening.c_str());
  CatchStopSignals();

  auto output = MakeListenOutput(listening, options.levels);
  std::uint64_t frames = 0;
  std::uint64_t malformed = 0;
  std::vector<std::uint8_t> bytes;
  std::string sender;
  // Starts at the current time, so the timeout also ends a run in which nothing arrives.
  Clock::time_point lastArrival = Clock::now();
  std::string reason = "stopped by a signal";
  int status = kExitOk;

  while (!StopRequested()) {
    int wait = -1;
    if (options.timeoutMs) {
      auto quiet =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastArrival);
      if (quiet.count() >= *options.timeoutMs) {
        reason = "no datagram for " + std::to_string(*options.timeoutMs) + " ms";
        if (frames + malformed == 0) status = kExitNoData;
        break;
      }
      // With a timeout of 1000 and 300 ms of quiet, 700 remain. The check above keeps this
      // positive, as a negative wait means no limit.
      wait = *options.timeoutMs - static_cast<int>(quiet.count());
    }
    wait = ShorterWait(wait, output->PendingMs());

    // Keys for the view wake the loop as datagrams do.
    if (const int keys = output->InputDescriptor(); keys >= 0) {
      pollfd ready[] = {{socket->Descriptor(), POLLIN, 0}, {keys, POLLIN, 0}};
      if (poll(ready, 2, wait) > 0 && (ready[1].revents & POLLIN) != 0) output->ReadInput();
      // The socket is polled again alone, without waiting, because the first poll may have ended
      // for a key, a signal or the time limit.
      if (poll(ready, 1, 0) <= 0 || (ready[0].revents & (POLLIN | POLLERR)) == 0) {
        output->Flush();
        continue;
      }
      wait = 0;
    }

    DatagramSocket::Wait result;
    try {
      result = socket->Receive(wait, bytes, sender);
    } catch (const SocketError& error) {
      output->Finish();
      std::fprintf(stderr, "dmxmon: cannot receive on %s: %s\n", listening.c_str(), error.what());
      return kExitSocket;
    }
    if (result != DatagramSocket::Wait::kDatagram) {
      output->Flush();
      continue;
    }

    // A malformed datagram restarts the quiet period too, though only valid frames count towards
    // options.count.
    lastArrival = Clock::now();
    FrameCheck check = CheckFrame(bytes);
    if (check.valid) {
      ++frames;
      output->Frame(sender, check.levels);
    } else {
      ++malformed;
      output->Malformed(sender, check.problem);
    }
    output->Flush();
    if (options.count && frames >= *options.count) {
      reason = "count reached";
      break;
    }
  }

  output->Finish();
  // This status is set only under a timeout, so timeoutMs holds a value here.
  if (status == kExitNoData) {
    std::fprintf(stderr, "dmxmon: no datagram arrived on %s within %d ms\n", listening.c_str(),
                 *options.timeoutMs);
  } else {
    std::fprintf(stderr, "dmxmon: %s, %s; %s\n", Plural(frames, "frame", "frames").c_str(),
                 Plural(malformed, "malformed datagram", "malformed datagrams").c_str(),
                 reason.c_str());
  }
  return status;
}

}  // namespace dmx::mon
