#include "tools/dmxnode/run_node.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>

#include <ola/Callback.h>
#include <ola/Logging.h>
#include <ola/io/Descriptor.h>
#include <ola/io/SelectServer.h>

#include "tools/common/datagram_socket.h"
#include "tools/common/exit_status.h"
#include "tools/common/frame_report.h"
#include "tools/common/plural.h"
#include "tools/common/stop_signals.h"
#include "tools/dmxnode/incoming_datagram.h"
#include "tools/dmxnode/node_output.h"
#include "tools/dmxnode/node_status.h"
#include "tools/dmxnode/note_limiter.h"
#include "tools/dmxnode/ola_link.h"
#include "tools/dmxnode/poll_tracker.h"
#include "tools/dmxnode/reconnect_backoff.h"
#include "tools/dmxnode/sender_filter.h"
#include "tools/dmxnode/universe_relay.h"

namespace dmx::dmxnode {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr Ms kTick{100};
constexpr Ms kLogStatusEvery{10000};
// Refused prints this in whole seconds, so a value below 1000 would read as 0 s.
constexpr Ms kRetryRefused{1000};
// Long enough for OLA to take the latest levels, short enough not to hold up a stop.
constexpr Ms kFinishWithin{1000};
// A burst of frames is drained in one go, but the OLA connection is still served in between.
constexpr int kDrainAtOnce = 256;
// Room for a burst of frames while OLA's answers are handled.
constexpr int kReceiveBuffer = 4 << 20;
// Senders the log names as ignored; a flood of forged addresses is only counted.
constexpr std::size_t kIgnoredSendersNamed = 64;
constexpr std::uint8_t kAskForPollReply = 1;

class Node {
 public:
  Node(const NodeOptions& options, tools::DatagramSocket socket, SenderFilter filter,
       std::optional<PollTracker> poll)
      : options_(options),
        socket_(std::move(socket)),
        filter_(std::move(filter)),
        poll_(std::move(poll)),
        output_(MakeNodeOutput()),
        link_(server_, options.olaPort, [this] { Lost(); }),
        relay_([this](const tools::Levels& levels) { Send(levels); }),
        datagramWatch_(static_cast<int>(socket_.Arrivals().handle)),
        signalWatch_(static_cast<int>(tools::StopSignalWait().handle)) {}

  // Blocks until MaybeFinish or a second signal terminates the loop, then reports and returns the
  // exit status that Stop recorded.
  int Run() {
    Note("listening on " + socket_.LocalAddress());
    if (!filter_.TakesEveryone()) {
      std::string list;
      for (const auto& address : filter_.Addresses()) list += (list.empty() ? "" : ", ") + address;
      Note("frames only from " + list);
    }
    Note("levels go to universe " + std::to_string(options_.universe) + " of OLA on " + OlaPlace());

    datagramWatch_.SetOnData(ola::NewCallback(this, &Node::Readable));
    signalWatch_.SetOnData(ola::NewCallback(this, &Node::Signalled));
    server_.AddReadDescriptor(&datagramWatch_);
    server_.AddReadDescriptor(&signalWatch_);
    server_.RegisterRepeatingTimeout(static_cast<unsigned>(kTick.count()),
                                     ola::NewCallback(this, &Node::Tick));
    // The three times start at one instant, so --timeout also runs when nothing ever arrives, and
    // the first rate covers a full second.
    const auto now = Clock::now();
    lastArrival_ = now;
    rateStart_ = now;
    lastLogStatus_ = now;
    TryConnect();
    server_.Run();

    if (!stopping_) server_.RemoveReadDescriptor(&datagramWatch_);
    server_.RemoveReadDescriptor(&signalWatch_);
    Report();
    return status_;
  }

 private:
  // --- Datagrams --------------------------------------------------------------------------

  void Readable() {
    for (int i = 0; i < kDrainAtOnce; ++i) {
      tools::Endpoint sender;
      tools::DatagramSocket::Wait result;
      try {
        result = socket_.Receive(0, bytes_, sender);
      } catch (const tools::SocketError& error) {
        Note(std::string("cannot receive on ") + socket_.LocalAddress() + ": " + error.what());
        Stop("the socket failed", tools::kExitSocket);
        return;
      }
      if (result != tools::DatagramSocket::Wait::kDatagram) return;
      Take(sender, Clock::now());
    }
  }

  void Take(const tools::Endpoint& sender, Clock::time_point now) {
    ++datagrams_;
    lastArrival_ = now;
    const bool polled = poll_ && poll_->Watches(sender.address);
    IncomingDatagram datagram = SortDatagram(bytes_, filter_.Accepts(sender.address), polled);
    switch (datagram.kind) {
      case DatagramKind::kIgnored:
        ++ignored_;
        if (ignoredNamed_.size() < kIgnoredSendersNamed &&
            ignoredNamed_.insert(sender.address).second) {
          Note("ignoring datagrams from " + sender.Text() + ": not a --from sender");
        }
        break;
      case DatagramKind::kPollAnswer:
        poll_->AnswerFrom(sender, datagram.answer, now);
        TakePollNotes();
        break;
      case DatagramKind::kMalformed: {
        ++malformed_;
        std::uint64_t skipped = 0;
        if (malformedNotes_.Allow(now, skipped)) {
          std::string line = tools::MalformedLine(sender.Text(), datagram.frame.problem);
          if (skipped > 0) line += " (" + std::to_string(skipped) + " more not shown before it)";
          Note(line);
        }
        break;
      }
      case DatagramKind::kFrame: {
        ++frames_;
        const std::string from = sender.Text();
        std::uint64_t skipped = 0;
        if (from != sender_ && senderNotes_.Allow(now, skipped)) Note("frames from " + from);
        sender_ = from;
        relay_.Offer(datagram.frame.levels);
        if (poll_) {
          poll_->FrameFrom(sender, now);
          PollIfDue(now);
        }
        break;
      }
    }
  }

  void PollIfDue(Clock::time_point now) {
    if (auto target = poll_->Due(now)) {
      try {
        socket_.SendTo(*target, tools::BuildPoll(kAskForPollReply));
      } catch (const tools::SocketError& error) {
        Note(std::string("cannot poll: ") + error.what());
      }
    }
    TakePollNotes();
  }

  void TakePollNotes() {
    for (const auto& note : poll_->TakeNotes()) Note(note);
  }

  // --- OLA --------------------------------------------------------------------------------

  std::string OlaPlace() const { return "127.0.0.1:" + std::to_string(options_.olaPort); }
  std::string Universe() const { return "universe " + std::to_string(options_.universe); }

  void TryConnect() {
    // The timer that led here has fired and its id is spent; cleared, it lets Lost arm a new one.
    reconnect_ = ola::thread::INVALID_TIMEOUT;
    if (!link_.Connect()) {
      if (!absenceSaid_) {
        Note("OLA is not reachable on " + OlaPlace() +
             " (is olad running?); receiving goes on, and the latest levels go to OLA once it is "
             "reachable");
        absenceSaid_ = true;
      }
      reconnect_ = server_.RegisterSingleTimeout(static_cast<unsigned>(backoff_.Next().count()),
                                                 ola::NewSingleCallback(this, &Node::TryConnect));
      MaybeFinish();
      return;
    }
    Note("connected to OLA on " + OlaPlace());
    absenceSaid_ = false;
    backoff_.Reset();
    // Asked right after connecting, so a missing universe is reported even before levels arrive.
    link_.CheckUniverse(options_.universe, [this](const std::string& error) {
      if (!error.empty()) Refused(error);
    });
    relay_.LinkUp();
  }

  // Called by the link when olad goes away, with Connected already false. The answer to a send
  // under way never comes then, so the relay has to learn of the loss through LinkDown.
  void Lost() {
    Note("lost the connection to OLA on " + OlaPlace() + "; receiving goes on, reconnecting");
    // The failures of the reconnection attempts are this same news.
    absenceSaid_ = true;
    relay_.LinkDown();
    // A retry must not fire without a connection, as SendDmx needs one.
    CancelRetry();
    if (reconnect_ == ola::thread::INVALID_TIMEOUT) {
      reconnect_ = server_.RegisterSingleTimeout(static_cast<unsigned>(backoff_.Next().count()),
                                                 ola::NewSingleCallback(this, &Node::TryConnect));
    }
    MaybeFinish();
  }

  void Send(const tools::Levels& levels) {
    link_.SendDmx(options_.universe, levels, [this](const std::string& error) { Sent(error); });
  }

  void Sent(const std::string& error) {
    if (error.empty()) {
      if (refusalSaid_) Note("OLA takes " + Universe() + " now");
      refusalSaid_ = false;
      relay_.Answered(true);
    } else {
      Refused(error);
      relay_.Answered(false);
      // At most one retry is pending: an older timer goes before the new one is armed.
      CancelRetry();
      retry_ = server_.RegisterSingleTimeout(static_cast<unsigned>(kRetryRefused.count()),
                                             ola::NewSingleCallback(this, &Node::Retry));
    }
    MaybeFinish();
  }

  void Refused(const std::string& error) {
    // refusalSaid_ is set from the first refusal until levels are taken, so a spell of refusal
    // yields one note at its start and one at its end.
    if (refusalSaid_) return;
    refusalSaid_ = true;
    const std::string n = std::to_string(options_.universe);
    Note("OLA refuses " + Universe() + ": " + error +
         " (patch an output to it, e.g. ola_patch -d " + "DEVICE -p PORT -u " + n +
         "); the latest levels are offered again every " +
         std::to_string(kRetryRefused.count() / 1000) + " s");
  }

  void Retry() {
    retry_ = ola::thread::INVALID_TIMEOUT;
    relay_.Retry();
  }

  void CancelRetry() {
    if (retry_ != ola::thread::INVALID_TIMEOUT) server_.RemoveTimeout(retry_);
    retry_ = ola::thread::INVALID_TIMEOUT;
  }

  // --- Time and the end -------------------------------------------------------------------

  bool Tick() {
    const auto now = Clock::now();
    if (poll_) PollIfDue(now);
    if (now - rateStart_ >= std::chrono::seconds(1)) {
      const std::chrono::duration<double> seconds = now - rateStart_;
      rate_ = static_cast<double>(frames_ - framesAtRateStart_) / seconds.count();
      rateStart_ = now;
      framesAtRateStart_ = frames_;
    }
    if (output_->Live()) {
      output_->Status(StatusLine(Status()));
    } else if (now - lastLogStatus_ >= kLogStatusEvery && datagrams_ != datagramsAtLogStatus_) {
      output_->Status(StatusLine(Status()));
      lastLogStatus_ = now;
      datagramsAtLogStatus_ = datagrams_;
    }
    if (options_.timeoutMs && !stopping_ && now - lastArrival_ >= Ms(*options_.timeoutMs)) {
      Stop("no datagram for " + std::to_string(*options_.timeoutMs) + " ms",
           datagrams_ == 0 ? tools::kExitNoData : tools::kExitOk);
    }
    MaybeFinish();
    return true;
  }

  void Signalled() {
    tools::DrainStopSignals();
    if (stopping_) {
      server_.Terminate();  // a second signal does not wait for OLA
      return;
    }
    Stop("stopped by a signal", tools::kExitOk);
  }

  // Takes no more datagrams and ends once OLA has the latest levels, cannot get them (not
  // connected, or refusing) or has not taken them within kFinishWithin.
  void Stop(std::string reason, int status) {
    // The first reason and status stand; a later failure or timeout cannot replace them.
    if (stopping_) return;
    stopping_ = true;
    stopReason_ = std::move(reason);
    status_ = status;
    finishBy_ = Clock::now() + kFinishWithin;
    // Only the datagrams end here; the OLA connection and the timers run on so that the last
    // levels can still go out.
    server_.RemoveReadDescriptor(&datagramWatch_);
    MaybeFinish();
  }

  // Called where one of its conditions may have turned true; it does nothing before Stop.
  void MaybeFinish() {
    if (!stopping_) return;
    if (relay_.Delivered() || !link_.Connected() || relay_.Holding() || Clock::now() >= finishBy_) {
      server_.Terminate();
    }
  }

  NodeStatus Status() const {
    NodeStatus status;
    status.sender = sender_;
    if (poll_) status.nodeName = poll_->NodeName();
    status.framesPerSecond = rate_;
    status.frames = frames_;
    status.malformed = malformed_;
    status.ignored = ignored_;
    status.olaConnected = link_.Connected();
    status.universeRefused = refusalSaid_;
    status.universe = options_.universe;
    return status;
  }

  void Report() {
    output_->Finish();
    if (status_ == tools::kExitNoData) {
      Note("no datagram arrived on " + socket_.LocalAddress() + " within " +
           std::to_string(*options_.timeoutMs) + " ms");
      return;
    }
    if (!relay_.Delivered()) Note("the latest levels did not reach OLA");
    Note(tools::Plural(frames_, "frame", "frames") + " (" +
         tools::Plural(relay_.Accepted(), "update", "updates") + " taken by OLA), " +
         tools::Plural(malformed_, "malformed datagram", "malformed datagrams") + ", " +
         std::to_string(ignored_) + " ignored; " + stopReason_);
  }

  void Note(const std::string& line) { output_->Note(line); }

  const NodeOptions& options_;
  tools::DatagramSocket socket_;
  SenderFilter filter_;
  std::optional<PollTracker> poll_;
  std::unique_ptr<NodeOutput> output_;
  // Declared before the link, hence destroyed after it: the link's destructor still removes its
  // timeout and its socket from the server.
  ola::io::SelectServer server_;
  OlaLink link_;
  UniverseRelay relay_;
  ola::io::UnmanagedFileDescriptor datagramWatch_;
  ola::io::UnmanagedFileDescriptor signalWatch_;
  // Waits run 100, 200, 400, 800, 1600 and then 2000 ms until a connection succeeds.
  ReconnectBackoff backoff_{Ms(100), Ms(2000)};
  ola::thread::timeout_id reconnect_ = ola::thread::INVALID_TIMEOUT;
  ola::thread::timeout_id retry_ = ola::thread::INVALID_TIMEOUT;
  // Of 1000 malformed datagrams within 10 s five get a note, and the next one let through says
  // that 995 were left out.
  NoteLimiter malformedNotes_{5, Ms(10000)};
  NoteLimiter senderNotes_{5, Ms(10000)};
  std::set<std::string> ignoredNamed_;

  std::vector<std::uint8_t> bytes_;
  std::string sender_;
  std::uint64_t datagrams_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t malformed_ = 0;
  std::uint64_t ignored_ = 0;
  bool absenceSaid_ = false;
  bool refusalSaid_ = false;

  Clock::time_point lastArrival_;
  Clock::time_point rateStart_;
  std::uint64_t framesAtRateStart_ = 0;
  double rate_ = 0;
  Clock::time_point lastLogStatus_;
  std::uint64_t datagramsAtLogStatus_ = 0;

  bool stopping_ = false;
  std::string stopReason_;
  int status_ = tools::kExitOk;
  Clock::time_point finishBy_;
};

}  // namespace

int RunNode(const NodeOptions& options) {
  SenderFilter filter;
  std::optional<PollTracker> poll;
  std::optional<tools::DatagramSocket> socket;
  try {
    filter = SenderFilter::ForHosts(options.from);
    if (options.poll) {
      std::vector<std::string> polled = tools::ResolveAddresses(*options.poll);
      bool taken = false;
      for (const auto& address : polled) taken = taken || filter.Accepts(address);
      if (!taken) {
        std::fprintf(stderr, "dmxnode: --poll %s: not one of the --from senders\n",
                     options.poll->c_str());
        return tools::kExitUsage;
      }
      poll.emplace(std::move(polled), Ms(options.pollIntervalMs));
    }
    socket = options.address ? tools::DatagramSocket::Bound(*options.address, options.port)
                             : tools::DatagramSocket::BoundToAll(options.port);
    socket->SetReceiveBuffer(kReceiveBuffer);
  } catch (const tools::SocketError& error) {
    std::fprintf(stderr, "dmxnode: %s\n", error.what());
    return tools::kExitSocket;
  }
  if (!tools::CatchStopSignals()) {
    std::perror("dmxnode: cannot catch signals");
    return tools::kExitSocket;
  }
  // A write to a connection olad has just closed must not end the node.
  signal(SIGPIPE, SIG_IGN);
  // The node says in its own words what went wrong with OLA; the library's lines would repeat
  // it on every reconnection attempt.
  ola::InitLogging(ola::OLA_LOG_NONE, ola::OLA_LOG_NULL);
  Node node(options, std::move(*socket), std::move(filter), std::move(poll));
  return node.Run();
}

}  // namespace dmx::dmxnode
