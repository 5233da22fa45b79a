// Scenara.out.dll with a receiver name that only a name server could answer, and a name server
// of the test's own on 127.0.0.1, port 53, that answers only when told. Run by silent_network,
// which points the system's resolver (Wine's is Linux's) at it, in a network namespace of the
// run's own: the host's thread must not wait for a lookup longer than the socket's bound, what
// it sets meanwhile must reach the receiver once the name resolves, and an unload must leave a
// lookup still running to end by itself.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <tlhelp32.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netout/identity.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/win32_clock.h"
#include "tests/support/lookup_bound.h"
#include "tests/support/name_server_answer.h"
#include "tests/support/win32/message_pump.h"
#include "tests/support/win32/plugin_object.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

using test::PumpUntil;

constexpr const char* kFile = "Scenara.out";
constexpr const char* kLiteralTitle = "Name Lookup Host literal";
constexpr const char* kNamedTitle = "Name Lookup Host";

struct Datagram {
  std::vector<std::uint8_t> bytes;
  sockaddr_in from{};
};

// A Winsock datagram socket on 127.0.0.1.
class Loopback {
 public:
  explicit Loopback(std::uint16_t port) {
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
  }
  ~Loopback() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  bool Ok() const { return socket_ != INVALID_SOCKET; }

  std::optional<Datagram> Receive(int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval wait{ms / 1000, ms % 1000 * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return std::nullopt;
    Datagram d;
    d.bytes.resize(2048);
    int length = sizeof d.from;
    const int n =
        recvfrom(socket_, reinterpret_cast<char*>(d.bytes.data()), static_cast<int>(d.bytes.size()),
                 0, reinterpret_cast<sockaddr*>(&d.from), &length);
    if (n < 0) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    return d;
  }

  // 0, or the error of a send that failed.
  int SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) {
    return sendto(socket_, reinterpret_cast<const char*>(bytes.data()),
                  static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == SOCKET_ERROR
               ? WSAGetLastError()
               : 0;
  }

  int SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return SendTo(to, bytes);
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// What a send raises while the lookup of `name` has not answered: the resolver's try again.
std::string TryAgain(const std::string& name) {
  return "Host not found: '" + name + "' (Temporary failure in name resolution)";
}

// The process's threads by their identifiers: a lookup that an earlier test left running may
// end at any time, so a count taken now could fall below a later one.
std::vector<DWORD> ThreadIds() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::vector<DWORD> ids;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Whether every thread running now ran already at BEFORE.
bool NoThreadSince(const std::vector<DWORD>& before) {
  const std::vector<DWORD> now = ThreadIds();
  return std::includes(before.begin(), before.end(), now.begin(), now.end());
}

class NameLookupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  }

  void SetUp() override {
    ASSERT_TRUE(nameServer.Ok()) << "cannot bind 127.0.0.1:53 (run by silent_network)";
    ASSERT_TRUE(receiver.Ok());
    // A name of the test's own: the plug-in's module state outlives a test.
    name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           ".invalid.example";
    store.Save(kNamedTitle, std::string("Plugins\\") + kFile, "RemoteHost", name);
  }

  void TearDown() override {
    for (const char* title : {kLiteralTitle, kNamedTitle}) {
      RegDeleteTreeW(HKEY_CURRENT_USER,
                     (L"Software\\VB and VBA Program Settings\\" +
                      std::wstring(title, title + std::char_traits<char>::length(title)))
                         .c_str());
    }
  }

  // Init sending to the name; with `port`, after a first frame to 127.0.0.1 that shows the
  // plug-in's port (a later Init leaves the socket open on it).
  void Start(test::PluginObject& plugin, std::uint16_t* port) {
    if (port != nullptr) {
      plugin.Call("Init", {std::string(kLiteralTitle), std::string(kFile)});
      plugin.Call("Enable");
      plugin.Call("SetChannel", {512, 0});
      const std::optional<Datagram> frame = receiver.Receive(10000);
      ASSERT_TRUE(frame);
      *port = ntohs(frame->from.sin_port);
    }
    plugin.Call("Init", {std::string(kNamedTitle), std::string(kFile)});
    plugin.Call("Enable");
  }

  // The queries for `name` that come within `ms`: both of them (IPv4 and IPv6), or what came.
  std::vector<Datagram> QueriesForTheName(int ms) {
    std::string labels;  // the name as a query holds it: each part after its length
    for (std::size_t start = 0; start <= name.size();) {
      const std::size_t dot = std::min(name.find('.', start), name.size());
      labels += static_cast<char>(dot - start);
      labels += name.substr(start, dot - start);
      start = dot + 1;
    }
    std::vector<Datagram> queries;
    const std::int64_t end =
        win32::PerformanceCounter() + win32::PerformanceFrequency() * ms / 1000;
    while (queries.size() < 2 && win32::PerformanceCounter() < end) {
      const std::int64_t left =
          (end - win32::PerformanceCounter()) * 1000 / win32::PerformanceFrequency();
      std::optional<Datagram> query = nameServer.Receive(static_cast<int>(left));
      if (query && std::search(query->bytes.begin(), query->bytes.end(), labels.begin(),
                               labels.end()) != query->bytes.end()) {
        queries.push_back(std::move(*query));
      }
    }
    return queries;
  }

  static test::PluginObject& Plugin() {
    static test::PluginObject plugin(test::BinFolder() / L"Scenara.out.dll",
                                     netout::kIdentity.classId);
    return plugin;
  }

  Loopback nameServer{53};
  Loopback receiver{3333};
  win32::RegistrySettingsStore store;
  std::string name;
};

// 200 channel changes 10 ms apart with the message loop running between them, as in a host,
// while the name server stays silent: every call fails with "try again" within the bound, and
// every poll is answered meanwhile.
TEST_F(NameLookupTest, ChannelChangesNeverWaitLongerThanTheBound) {
  test::PluginObject& plugin = Plugin();
  ASSERT_TRUE(plugin.Valid());
  std::uint16_t port = 0;
  Start(plugin, &port);
  ASSERT_NE(port, 0);

  std::atomic<bool> polling{true};
  std::atomic<bool> pollerEnded{false};
  std::atomic<int> polls{0};
  std::atomic<int> late{0};
  std::vector<double> lateBy;   // milliseconds until a late answer came; -1 for none
  std::vector<int> sendErrors;  // of polls the test could not send
  // A host thread held by a lookup misses this by seconds (the resolver's time-out); a busy
  // machine's scheduling delays an answer by tens of milliseconds at most.
  constexpr int kAnswerWithinMs = 1000;
  std::thread poller([&] {
    Loopback own(0);
    while (polling) {
      const std::int64_t next = win32::PerformanceCounter() + win32::PerformanceFrequency() / 10;
      while (own.Receive(0)) {
      }  // a late answer of the poll before
      if (const int error = own.SendTo(port, {'E', 'S', 'P', 'P', 1}); error != 0) {
        sendErrors.push_back(error);
      }
      ++polls;
      const std::int64_t sent = win32::PerformanceCounter();
      if (!own.Receive(kAnswerWithinMs)) {
        ++late;
        // How late: still coming, or lost (-1).
        const bool came = own.Receive(5000).has_value();
        lateBy.push_back(came ? static_cast<double>(win32::PerformanceCounter() - sent) * 1000.0 /
                                    static_cast<double>(win32::PerformanceFrequency())
                              : -1.0);
      }
      while (win32::PerformanceCounter() < next) Sleep(1);
    }
    pollerEnded = true;
  });
  std::vector<double> took;
  for (int i = 0; i < 200; ++i) {
    const std::int64_t before = win32::PerformanceCounter();
    const test::CallOutcome result = plugin.Call("SetChannel", {1 + i, i});
    took.push_back(static_cast<double>(win32::PerformanceCounter() - before) * 1000.0 /
                   static_cast<double>(win32::PerformanceFrequency()));
    EXPECT_EQ(result.result.exception.RuntimeErrorNumber(), 11002) << "call " << i;
    EXPECT_EQ(result.text, TryAgain(name)) << "call " << i;
    win32::RunMessageLoopFor(10);
  }
  // The host's thread goes on dispatching until the poll in flight has its answer: a thread
  // waiting in join would leave it unanswered.
  polling = false;
  EXPECT_TRUE(PumpUntil([&] { return pollerEnded.load(); }, std::chrono::seconds(30)));
  poller.join();
  EXPECT_GE(polls, 10);
  std::string delays;
  for (double ms : lateBy) delays += " " + std::to_string(static_cast<int>(ms));
  for (int error : sendErrors) delays += "; a poll not sent, error " + std::to_string(error);
  EXPECT_EQ(late, 0) << "of " << polls << " polls; answered after (ms, -1: never):" << delays;
  ExpectWithinTheLookupBound(took);
  EXPECT_FALSE(QueriesForTheName(1000).empty()) << "the lookup did not reach the name server";
  plugin.Call("Disable");
}

// The levels set while the lookup runs are kept, and the latest universe reaches the receiver
// once, when the name resolves.
TEST_F(NameLookupTest, TheLatestUniverseGoesOutOnceTheNameResolves) {
  test::PluginObject& plugin = Plugin();
  ASSERT_TRUE(plugin.Valid());
  Start(plugin, nullptr);
  const std::vector<Datagram> queries = QueriesForTheName(10000);
  ASSERT_FALSE(queries.empty());

  EXPECT_EQ(plugin.Call("SetChannel", {1, 10}).text, TryAgain(name));
  EXPECT_EQ(plugin.Call("SetChannel", {2, 20}).result.exception.RuntimeErrorNumber(), 11002);
  for (const Datagram& query : queries) {
    nameServer.SendTo(query.from, dmx::test::NameServerAnswer(query.bytes, {127, 0, 0, 1}));
  }
  std::optional<Datagram> frame;
  ASSERT_TRUE(PumpUntil([&] { return (frame = receiver.Receive(0)).has_value(); },
                        std::chrono::seconds(10)));
  ASSERT_EQ(frame->bytes.size(), 521u);
  EXPECT_EQ(frame->bytes[9], 10);
  EXPECT_EQ(frame->bytes[10], 20);
  win32::RunMessageLoopFor(100);
  EXPECT_FALSE(receiver.Receive(0)) << "more than one frame went out";

  EXPECT_TRUE(plugin.Call("SetChannel", {3, 30}).True());
  const std::optional<Datagram> next = receiver.Receive(10000);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->bytes[11], 30);
  plugin.Call("Disable");
}

// A copy of the plug-in, released and freed while its lookup waits for the silent name
// server: the unload does not wait, the copy stays in memory until the lookup has ended, and
// the process runs on once the lookup's thread is gone too.
TEST_F(NameLookupTest, AnUnloadDuringALookupLeavesTheLookupToEndByItself) {
  test::TemporaryFolder folder(L"name-lookup-unload");
  const std::filesystem::path copy = folder.Path() / "Scenara.out.dll";
  std::filesystem::copy_file(test::BinFolder() / "Scenara.out.dll", copy);
  const std::vector<DWORD> threads = ThreadIds();
  {
    test::PluginObject plugin(copy, netout::kIdentity.classId);
    ASSERT_TRUE(plugin.Valid());
    plugin.Call("Init", {std::string(kNamedTitle), std::string(kFile)});
    plugin.Call("Enable");
    EXPECT_EQ(plugin.Call("SetChannel", {1, 1}).text, TryAgain(name));
    ASSERT_FALSE(QueriesForTheName(10000).empty());
    // The host ends without Disable or Term, the lookup still running.
  }
  HMODULE module = GetModuleHandleW(copy.c_str());
  ASSERT_NE(module, nullptr);
  using CanUnloadNow = HRESULT(__stdcall*)();
  auto canUnload = reinterpret_cast<CanUnloadNow>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE) << "a lookup's thread holds the copy";
  ASSERT_TRUE(FreeLibrary(module));  // the test's load, as a host that does not ask
  EXPECT_NE(GetModuleHandleW(copy.c_str()), nullptr) << "the copy went while its lookup ran";
  // The host busy elsewhere, dispatching nothing: the lookup's message to the copy's window is
  // still queued when the copy goes.
  const std::int64_t end = win32::PerformanceCounter() + 10 * win32::PerformanceFrequency();
  while (GetModuleHandleW(copy.c_str()) != nullptr && win32::PerformanceCounter() < end) Sleep(5);
  EXPECT_EQ(GetModuleHandleW(copy.c_str()), nullptr)
      << "the copy stays loaded after its lookup ended";
  // A thread coming back into the copy's code, or a message reaching its code, would end the
  // process here.
  EXPECT_TRUE(PumpUntil([&] { return NoThreadSince(threads); }, std::chrono::seconds(10)))
      << "a thread started during the test still runs";
  win32::RunMessageLoopFor(150);
}

// A host that asks before it unloads is told to wait until the lookup's thread has let go of
// the plug-in, and then unloads it on its own thread.
TEST_F(NameLookupTest, AHostThatAsksUnloadsOnceTheLookupHasEnded) {
  test::TemporaryFolder folder(L"name-lookup-asked");
  const std::filesystem::path copy = folder.Path() / "Scenara.out.dll";
  std::filesystem::copy_file(test::BinFolder() / "Scenara.out.dll", copy);
  {
    test::PluginObject plugin(copy, netout::kIdentity.classId);
    ASSERT_TRUE(plugin.Valid());
    plugin.Call("Init", {std::string(kNamedTitle), std::string(kFile)});
    plugin.Call("Enable");
    EXPECT_EQ(plugin.Call("SetChannel", {1, 1}).text, TryAgain(name));
    plugin.Call("Disable");
  }
  HMODULE module = GetModuleHandleW(copy.c_str());
  ASSERT_NE(module, nullptr);
  using CanUnloadNow = HRESULT(__stdcall*)();
  auto canUnload = reinterpret_cast<CanUnloadNow>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_TRUE(PumpUntil([&] { return canUnload() == S_OK; }, std::chrono::seconds(10)));
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(copy.c_str()), nullptr) << "the copy was not unloaded at once";
  win32::RunMessageLoopFor(100);
}

}  // namespace
}  // namespace dmx::test
