// How many polls the network plug-in answers on Windows when they come fast: polls sent to the
// plug-in's socket at a fixed rate (default 10,000 a second) and then as fast as one thread
// sends them, from another thread, while this one runs the message loop as a host does. The
// plug-in DLL is taken from bin/ beside this program's bench-bin/ through its class factory.
//
//   poll_answer_bench [POLLS_PER_SECOND [SECONDS]]   (default 10000 for 3 s)
//
// Its receiver binds 127.0.0.1:3333, so run it where nothing else does (a network namespace of
// its own: unshare -n).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "netout/identity.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_clock.h"
#include "tests/platform/win32/plugin_object.h"

namespace {

constexpr std::uint16_t kReceiverPort = 3333;

SOCKET LoopbackSocket(std::uint16_t port) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  int buffer = 8 << 20;  // the answers must not be lost on this side
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
  return s;
}

// The source port of the next datagram `s` receives within `ms`, 0 when none comes.
std::uint16_t SenderPort(SOCKET s, int ms) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval wait{ms / 1000, ms % 1000 * 1000};
  if (select(0, &readable, nullptr, nullptr, &wait) != 1) return 0;
  char buffer[2048];
  sockaddr_storage from{};
  int length = sizeof from;
  if (recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0) {
    return 0;
  }
  return ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&from)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&from)->sin_port);
}

struct Outcome {
  long sent = 0;
  long answered = 0;
  double seconds = 0;
};

// Sends `total` polls to the plug-in at `perSecond` (0: as fast as it can) and counts the
// answers that have come half a second after the last one, while the message loop runs here.
Outcome Measure(std::uint16_t pluginPort, long total, long perSecond) {
  SOCKET poller = LoopbackSocket(0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(pluginPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::atomic<bool> sending{true};
  std::atomic<bool> counting{true};
  std::atomic<long> answered{0};
  std::thread counter([&] {
    char buffer[64];
    DWORD timeout = 100;
    setsockopt(poller, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    std::int64_t quietSince = 0;
    for (;;) {
      if (recv(poller, buffer, sizeof buffer, 0) > 0) {
        ++answered;
        quietSince = 0;
        continue;
      }
      if (sending) continue;
      if (quietSince == 0) quietSince = dmx::win32::PerformanceCounter();
      if (dmx::win32::PerformanceCounter() - quietSince > dmx::win32::PerformanceFrequency() / 2) {
        counting = false;
        return;
      }
    }
  });
  Outcome outcome;
  const std::int64_t frequency = dmx::win32::PerformanceFrequency();
  const std::int64_t start = dmx::win32::PerformanceCounter();
  std::thread sender([&] {
    const char poll[5] = {'E', 'S', 'P', 'P', 1};
    for (long i = 0; i < total; ++i) {
      if (perSecond > 0) {
        const std::int64_t due = start + i * frequency / perSecond;
        while (dmx::win32::PerformanceCounter() < due) {
          if (due - dmx::win32::PerformanceCounter() > frequency / 500) Sleep(1);
        }
      }
      sendto(poller, poll, sizeof poll, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    outcome.seconds = static_cast<double>(dmx::win32::PerformanceCounter() - start) /
                      static_cast<double>(frequency);
    sending = false;
  });
  while (counting && (sending || answered < total)) dmx::win32::RunMessageLoopFor(20);
  sender.join();
  counter.join();
  closesocket(poller);
  outcome.sent = total;
  outcome.answered = answered;
  return outcome;
}

void Print(const char* name, const Outcome& o) {
  std::printf("%-26s %6ld polls in %.2f s (%.0f/s), %6ld answered: %.1f%%\n", name, o.sent,
              o.seconds, static_cast<double>(o.sent) / o.seconds, o.answered,
              100.0 * static_cast<double>(o.answered) / static_cast<double>(o.sent));
}

}  // namespace

int main(int argc, char** argv) {
  const long perSecond = argc > 1 ? std::atol(argv[1]) : 10000;
  const long seconds = argc > 2 ? std::atol(argv[2]) : 3;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);

  SOCKET receiver = LoopbackSocket(kReceiverPort);
  if (receiver == INVALID_SOCKET) {
    std::fprintf(stderr, "poll_answer_bench: cannot bind the receiver to 127.0.0.1:%u\n",
                 kReceiverPort);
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
  const std::uint16_t pluginPort = SenderPort(receiver, 5000);
  if (pluginPort == 0) {
    std::fprintf(stderr, "poll_answer_bench: no frame from the plug-in\n");
    return 1;
  }

  Print("paced", Measure(pluginPort, perSecond * seconds, perSecond));
  Print("unpaced", Measure(pluginPort, perSecond * seconds, 0));
  plugin.Call("Disable");
  closesocket(receiver);
  return 0;
}
