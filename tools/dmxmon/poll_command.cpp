#include "tools/dmxmon/poll_command.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "tools/common/datagram_socket.h"
#include "tools/common/exit_status.h"
#include "tools/common/poll_answer.h"

namespace dmx::dmxmon {
namespace {

const char* KindName(tools::AnswerKind kind) {
  switch (kind) {
    case tools::AnswerKind::kAcknowledgement:
      return "the acknowledgement";
    case tools::AnswerKind::kPollReply:
      return "the poll reply";
    case tools::AnswerKind::kUnexpected:
      break;
  }
  return "something else";
}

}  // namespace

int RunPoll(const PollOptions& options) {
  std::optional<tools::DatagramSocket> socket;
  std::string peer;
  try {
    // Connected, so only the polled socket's answer is taken, and a port nobody listens on is
    // reported as such.
    socket = tools::DatagramSocket::Connected(options.host, options.port);
    peer = socket->PeerAddress();
    socket->Send(tools::BuildPoll(options.selector));
  } catch (const tools::SocketError& error) {
    std::fprintf(stderr, "dmxmon: %s\n", error.what());
    return tools::kExitSocket;
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  std::vector<std::uint8_t> bytes;
  std::string sender;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      std::fprintf(stderr, "dmxmon: no answer from %s within %d ms\n", peer.c_str(),
                   options.timeoutMs);
      return tools::kExitNoData;
    }
    tools::DatagramSocket::Wait result;
    try {
      result = socket->Receive(static_cast<int>(left.count()), bytes, sender);
    } catch (const tools::SocketError& error) {
      std::fprintf(stderr, "dmxmon: no answer from %s: %s\n", peer.c_str(), error.what());
      return tools::kExitNoData;
    }
    if (result == tools::DatagramSocket::Wait::kDatagram) break;
  }

  tools::PollAnswer answer = tools::DecodePollAnswer(bytes);
  std::printf("answer from %s: %s\n", sender.c_str(), tools::DescribePollAnswer(answer).c_str());
  const tools::AnswerKind expected = tools::ExpectedAnswer(options.selector);
  if (answer.kind != expected) {
    std::fprintf(stderr, "dmxmon: selector %u asks for %s, the answer is %s\n", options.selector,
                 KindName(expected), KindName(answer.kind));
    return tools::kExitNoData;
  }
  if (!answer.problems.empty()) {
    std::fprintf(stderr, "dmxmon: the answer from %s is malformed\n", sender.c_str());
    return tools::kExitNoData;
  }
  return tools::kExitOk;
}

}  // namespace dmx::dmxmon
