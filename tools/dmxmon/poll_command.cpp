/*
 * Sends one poll and judges the first datagram that comes back. Failures up to and including the
 * send return kExitSocket; later ones, from silence to an answer of the wrong kind, return
 * kExitNoData. The decoded answer is printed before it is judged, so an unexpected one can still
 * be read.
 */
#include "tools/dmxmon/poll_command.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "tools/common/datagram_socket.h"
#include "tools/common/exit_status.h"
#include "tools/common/poll_answer.h"

namespace dmx::mon {
namespace {

// The phrases are worded to fit into the mismatch message in RunPoll.
const char* KindName(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kAcknowledgement:
      return "the acknowledgement";
    case AnswerKind::kPollReply:
      return "the poll reply";
    case AnswerKind::kUnexpected:
      break;
  }
  return "something else";
}

}  // namespace

int RunPoll(const PollOptions& options) {
  std::optional<DatagramSocket> socket;
  std::string peer;
  try {
    // Connected, so only the polled socket's answer is taken, and a port nobody listens on is
    // reported as such.
    socket = DatagramSocket::Connected(options.host, options.port);
    peer = socket->PeerAddress();
    socket->Send(BuildPoll(options.selector));
  } catch (const SocketError& error) {
    std::fprintf(stderr, "dmxmon: %s\n", error.what());
    return kExitSocket;
  }

  using Clock = std::chrono::steady_clock;
  // A fixed end point, so a signal does not restart the wait: interrupted after 500 of 2000 ms,
  // the next round waits for about 1500.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  std::vector<std::uint8_t> bytes;
  std::string sender;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Also keeps a negative value from reaching Receive, where it would mean waiting without
    // limit.
    if (left.count() <= 0) {
      std::fprintf(stderr, "dmxmon: no answer from %s within %d ms\n", peer.c_str(),
                   options.timeoutMs);
      return kExitNoData;
    }
    DatagramSocket::Wait result;
    try {
      result = socket->Receive(static_cast<int>(left.count()), bytes, sender);
    } catch (const SocketError& error) {
      std::fprintf(stderr, "dmxmon: no answer from %s: %s\n", peer.c_str(), error.what());
      return kExitNoData;
    }
    // After a timeout or a signal the loop goes round, and the check at its top decides whether
    // time is left.
    if (result == DatagramSocket::Wait::kDatagram) break;
  }

  PollAnswer answer = DecodePollAnswer(bytes);
  std::printf("answer from %s: %s\n", sender.c_str(), DescribePollAnswer(answer).c_str());
  const AnswerKind expected = ExpectedAnswer(options.selector);
  if (answer.kind != expected) {
    std::fprintf(stderr, "dmxmon: selector %u asks for %s, the answer is %s\n", options.selector,
                 KindName(expected), KindName(answer.kind));
    return kExitNoData;
  }
  // An answer of the expected kind still fails when decoding it found problems.
  if (!answer.problems.empty()) {
    std::fprintf(stderr, "dmxmon: the answer from %s is malformed\n", sender.c_str());
    return kExitNoData;
  }
  return kExitOk;
}

}  // namespace dmx::mon
