// The host's side of the poll benchmark (poll_answer_bench.py): the network plug-in created from
// bin/ beside this program's bench-bin/, enabled, and this thread running the message loop as a
// host does, while polls come from outside. Writes the plug-in's port (shown by a first frame to
// 127.0.0.1:3333) to PORT_FILE and runs until DONE_FILE exists, a minute at most.
//
//   poll_answer_bench PORT_FILE DONE_FILE
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "netout/identity.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_clock.h"
#include "tests/platform/win32/plugin_object.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: poll_answer_bench PORT_FILE DONE_FILE\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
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
  dmx::win32::test::PluginObject plugin(build / L"bin" / L"Scenara.out.dll",
                                        dmx::net::kIdentity.classId);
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
