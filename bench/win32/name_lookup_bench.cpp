// How long the host's thread is held on Windows when the receiver's name has to be looked up and
// the name server never answers: 200 SetChannel calls 10 ms apart, the message loop running
// between them as in a host, while another thread polls the plug-in every 100 ms. Reports the
// longest call, the share of the run spent inside calls and the polls not answered within
// 100 ms. The plug-in DLL is taken from bin/ beside this program's bench-bin/.
//
//   name_lookup_bench
//
// The silent name server is this program's own socket on 127.0.0.1, port 53; the system's
// resolver must be pointed at it, and the receiver binds 127.0.0.1:3333. Under Wine that is what
// tests/integration/win32_name_lookup/silent_network does (a mount and network namespace of the
// run's own, /etc/resolv.conf naming 127.0.0.1, a prefix and Wine server of its own):
//
//   silent_network --options "timeout:2 attempts:2" --loader /usr/lib/wine/wine
//                  --prefix build/win32/wine build/win32/bench-bin/name_lookup_bench.exe
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "netout/identity.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/win32_clock.h"
#include "tests/support/win32/plugin_object.h"

namespace {

constexpr int kCalls = 200;
constexpr int kSpacingMs = 10;
constexpr int kPollPeriodMs = 100;
constexpr const char* kName = "receiver.invalid.example";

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
  return s;
}

// Whether a datagram came to `s` within `ms`; it is read away. `port` gets its source port.
bool Received(SOCKET s, int ms, std::uint16_t* port = nullptr) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval wait{ms / 1000, ms % 1000 * 1000};
  if (select(0, &readable, nullptr, nullptr, &wait) != 1) return false;
  char buffer[2048];
  sockaddr_in from{};
  int length = sizeof from;
  if (recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0) {
    return false;
  }
  if (port != nullptr) *port = ntohs(from.sin_port);
  return true;
}

double Milliseconds(std::int64_t counts) {
  return static_cast<double>(counts) * 1000.0 /
         static_cast<double>(dmx::win32::PerformanceFrequency());
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET nameServer = LoopbackSocket(53);
  SOCKET receiver = LoopbackSocket(3333);
  if (nameServer == INVALID_SOCKET || receiver == INVALID_SOCKET) {
    std::fprintf(stderr, "name_lookup_bench: cannot bind 127.0.0.1 ports 53 and 3333\n");
    return 1;
  }
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const auto build = std::filesystem::path(self).parent_path().parent_path();
  dmx::test::PluginObject plugin(build / L"bin" / L"Scenara.out.dll",
                                 dmx::netout::kIdentity.classId);
  if (!plugin.Valid()) {
    std::fprintf(stderr, "name_lookup_bench: cannot create the plug-in's object\n");
    return 1;
  }
  const std::string literal = "dmx name lookup bench literal";
  const std::string named = "dmx name lookup bench name";
  dmx::win32::RegistrySettingsStore store;
  store.Save(named, "Plugins\\Scenara.out", "RemoteHost", kName);
  // A first frame to 127.0.0.1 shows the plug-in's port; a second Init changes the receiver to
  // the name and leaves the socket open on that port.
  plugin.Call("Init", {literal, std::string("Scenara.out")});
  plugin.Call("Enable");
  plugin.Call("SetChannel", {1, 1});
  std::uint16_t pluginPort = 0;
  if (!Received(receiver, 5000, &pluginPort)) {
    std::fprintf(stderr, "name_lookup_bench: no frame from the plug-in\n");
    return 1;
  }
  plugin.Call("Init", {named, std::string("Scenara.out")});

  std::atomic<bool> polling{true};
  std::atomic<bool> pollerEnded{false};
  std::atomic<int> polls{0};
  std::atomic<int> answered{0};
  std::thread poller([&] {
    SOCKET s = LoopbackSocket(0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(pluginPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char poll[5] = {'E', 'S', 'P', 'P', 1};
    while (polling) {
      const std::int64_t next = dmx::win32::PerformanceCounter() +
                                dmx::win32::PerformanceFrequency() * kPollPeriodMs / 1000;
      while (Received(s, 0)) {
      }  // a late answer of the poll before
      sendto(s, poll, sizeof poll, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      ++polls;
      if (Received(s, kPollPeriodMs)) ++answered;
      while (dmx::win32::PerformanceCounter() < next) Sleep(1);
    }
    closesocket(s);
    pollerEnded = true;
  });

  std::vector<double> calls;
  double inside = 0;
  const std::int64_t start = dmx::win32::PerformanceCounter();
  for (int i = 0; i < kCalls; ++i) {
    const std::int64_t before = dmx::win32::PerformanceCounter();
    plugin.Call("SetChannel", {1 + i % 512, i & 0xFF});
    const double ms = Milliseconds(dmx::win32::PerformanceCounter() - before);
    calls.push_back(ms);
    inside += ms;
    dmx::win32::RunMessageLoopFor(kSpacingMs);
  }
  const double run = Milliseconds(dmx::win32::PerformanceCounter() - start);
  // Dispatching goes on until the poll in flight has its answer, as a host's thread would.
  polling = false;
  while (!pollerEnded) dmx::win32::RunMessageLoopFor(5);
  poller.join();
  plugin.Call("Disable");
  int queries = 0;
  while (Received(nameServer, 0)) ++queries;
  RegDeleteTreeW(HKEY_CURRENT_USER,
                 L"Software\\VB and VBA Program Settings\\dmx name lookup bench name");

  std::sort(calls.begin(), calls.end());
  std::printf("calls %d, %d ms apart, run %.1f s\n", kCalls, kSpacingMs, run / 1000);
  std::printf("longest call     %.1f ms\n", calls.back());
  std::printf("p99 call         %.1f ms\n", calls[calls.size() * 99 / 100]);
  std::printf("median call      %.2f ms\n", calls[calls.size() / 2]);
  std::printf("held share       %.3f\n", inside / run);
  std::printf("polls            %d, %d not answered within %d ms\n", polls.load(),
              polls.load() - answered.load(), kPollPeriodMs);
  std::printf("name server asked %d times\n", queries);
  return 0;
}
