// The host's side of the poll benchmark (poll_answer_bench.py): the network plug-in created from
// bin/ beside this program's bench-bin/, enabled, and this thread running the message loop as a
// host does, while polls come from outside. Writes the plug-in's port (shown by a first frame to
// 127.0.0.1:3333) to PORT_FILE and runs until DONE_FILE exists, a minute at most. With "bare",
// a plain loop of blocking receives and sends answers instead, the most this system's sockets
// allow one thread.
//
//   poll_answer_bench PORT_FILE DONE_FILE [bare]
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "netout/identity.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_clock.h"
#include "tests/support/win32/plugin_object.h"

namespace {

constexpr std::uint16_t kReceiverPort = 3333;

// The source port of the first datagram to 127.0.0.1:3333 within five seconds, 0 for none.
std::uint16_t FrameSender(SOCKET receiver) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(receiver, &readable);
  timeval wait{5, 0};
  if (select(0, &readable, nullptr, nullptr, &wait) != 1) return 0;
  char buffer[2048];
  sockaddr_in from{};
  int length = sizeof from;
  if (recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) <
      0) {
    return 0;
  }
  return ntohs(from.sin_port);
}

// Answers every poll with the poll reply until `done` exists.
int AnswerBare(const char* portFile, const char* done) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  DWORD timeout = 100;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  std::ofstream(portFile) << ntohs(a.sin_port) << "\n";
  char reply[28] = {'E', 'S', 'P', 'R'};
  char buffer[2048];
  for (int idle = 0; idle < 600;) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int n =
        recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
      if (std::filesystem::exists(done)) break;
      ++idle;
      continue;
    }
    idle = 0;
    if (n >= 5 && std::memcmp(buffer, "ESPP", 4) == 0) {
      sendto(s, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  }
  closesocket(s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "bare")) {
    std::fprintf(stderr, "usage: poll_answer_bench PORT_FILE DONE_FILE [bare]\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
  if (argc == 4) return AnswerBare(argv[1], argv[2]);
  SOCKET receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kReceiverPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::fprintf(stderr, "poll_answer_bench: cannot bind 127.0.0.1:%u\n", kReceiverPort);
    return 1;
  }
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const auto build = std::filesystem::path(self).parent_path().parent_path();
  dmx::test::PluginObject plugin(build / L"bin" / L"Scenara.out.dll",
                                 dmx::netout::kIdentity.classId);
  if (!plugin.Valid()) {
    std::fprintf(stderr, "poll_answer_bench: cannot create the plug-in's object\n");
    return 1;
  }
  // A host title of the benchmark's own, so the remote host is the default, 127.0.0.1.
  plugin.Call("Init", {std::string("dmx poll answer bench"), std::string("Scenara.out")});
  plugin.Call("Enable");
  plugin.Call("SetChannel", {1, 1});
  const std::uint16_t port = FrameSender(receiver);
  if (port == 0) {
    std::fprintf(stderr, "poll_answer_bench: no frame from the plug-in\n");
    return 1;
  }
  std::ofstream(argv[1]) << port << "\n";

  const std::int64_t end =
      dmx::win32::PerformanceCounter() + 60 * dmx::win32::PerformanceFrequency();
  while (!std::filesystem::exists(argv[2]) && dmx::win32::PerformanceCounter() < end) {
    dmx::win32::RunMessageLoopFor(20);
  }
  plugin.Call("Disable");
  closesocket(receiver);
  return 0;
}
