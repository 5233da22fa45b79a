#include "tools/dmxmon/listen_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "tools/common/datagram_socket.h"
#include "tools/common/exit_status.h"
#include "tools/common/frame_check.h"
#include "tools/common/plural.h"
#include "tools/common/stop_signals.h"
#include "tools/dmxmon/listen_output.h"

namespace dmx::dmxmon {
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

// One run of `dmxmon listen` on a bound socket: waits for datagrams, keys and a stop, shows each
// datagram, and says at the end why it stopped.
class Listener {
 public:
  Listener(const ListenOptions& options, tools::DatagramSocket socket)
      : options_(options),
        socket_(std::move(socket)),
        listening_(socket_.LocalAddress()),
        lastArrival_(Clock::now()) {}

  int Run() {
    std::fprintf(stderr, "dmxmon: listening on %s\n", listening_.c_str());
    tools::CatchStopSignals();
    output_ = MakeListenOutput(listening_, options_.levels);
    try {
      while (!Stopped()) Step();
    } catch (const std::runtime_error& error) {
      output_->Finish();
      std::fprintf(stderr, "dmxmon: cannot receive on %s: %s\n", listening_.c_str(), error.what());
      return tools::kExitSocket;
    }
    output_->Finish();
    return Summary();
  }

 private:
  // Whether the loop ends, with the reason set.
  bool Stopped() {
    if (tools::StopRequested()) {
      reason_ = "stopped by a signal";
    } else if (output_->QuitAsked()) {
      reason_ = "quit with q";
    } else if (options_.count && frames_ >= *options_.count) {
      reason_ = "count reached";
    } else if (options_.timeoutMs && QuietMs() >= *options_.timeoutMs) {
      reason_ = "no datagram for " + std::to_string(*options_.timeoutMs) + " ms";
      timedOut_ = true;
    } else {
      return false;
    }
    return true;
  }

  int QuietMs() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastArrival_).count());
  }

  // Waits for the first of a stop, a key and a datagram (in that order, so that a flood of
  // datagrams never keeps the keys waiting), up to the end of the timeout or to the output's
  // next redraw, and handles it.
  void Step() {
    const int wait = ShorterWait(options_.timeoutMs ? *options_.timeoutMs - QuietMs() : -1,
                                 output_->PendingMs());
    const tools::Waitable what[] = {tools::StopSignalWait(), output_->Input(), socket_.Arrivals()};
    switch (tools::WaitForAny(what, std::max(wait, -1))) {
      case 0:
        tools::DrainStopSignals();
        break;
      case 1:
        output_->ReadInput();
        break;
      case 2:
        TakeDatagram();
        break;
      default:  // the time is up, or a signal (a resize) came
        break;
    }
    output_->Flush();
  }

  void TakeDatagram() {
    if (socket_.Receive(0, bytes_, sender_) != tools::DatagramSocket::Wait::kDatagram) return;
    lastArrival_ = Clock::now();
    tools::FrameCheck check = tools::CheckFrame(bytes_);
    if (check.valid) {
      ++frames_;
      output_->Frame(sender_, check.levels);
    } else {
      ++malformed_;
      output_->Malformed(sender_, check.problem);
    }
  }

  int Summary() const {
    if (timedOut_ && frames_ + malformed_ == 0) {
      std::fprintf(stderr, "dmxmon: no datagram arrived on %s within %d ms\n", listening_.c_str(),
                   *options_.timeoutMs);
      return tools::kExitNoData;
    }
    std::fprintf(stderr, "dmxmon: %s, %s; %s\n", tools::Plural(frames_, "frame", "frames").c_str(),
                 tools::Plural(malformed_, "malformed datagram", "malformed datagrams").c_str(),
                 reason_.c_str());
    return tools::kExitOk;
  }

  const ListenOptions& options_;
  tools::DatagramSocket socket_;
  const std::string listening_;
  std::unique_ptr<ListenOutput> output_;
  std::uint64_t frames_ = 0;
  std::uint64_t malformed_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::string sender_;
  Clock::time_point lastArrival_;
  std::string reason_;
  bool timedOut_ = false;
};

}  // namespace

int RunListen(const ListenOptions& options) {
  try {
    return Listener(options, tools::DatagramSocket::Bound(options.address, options.port)).Run();
  } catch (const tools::SocketError& error) {
    std::fprintf(stderr, "dmxmon: %s\n", error.what());
    return tools::kExitSocket;
  }
}

}  // namespace dmx::dmxmon
