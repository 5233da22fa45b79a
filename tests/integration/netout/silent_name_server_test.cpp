// Scenara.out with a receiver name that only a name server could answer, and a name server of
// the test's own that answers only when told (tests/support/name_server.h): the host's thread
// must not wait for the lookup longer than the socket's bound, and what it sets meanwhile must
// reach the receiver once the name resolves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/com_ptr.h"
#include "netout/identity.h"
#include "platform/posix/key_file_settings_store.h"
#include "platform/posix_system/event_loop.h"
#include "platform/posix_system/user_interface.h"
#include "tests/support/automation_client.h"
#include "tests/support/lookup_bound.h"
#include "tests/support/name_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNameServer = "127.0.0.140";
constexpr const char* kReceiver = "127.0.0.141";
constexpr const char* kPoller = "127.0.0.142";
constexpr const char* kFile = "Scenara.out";
constexpr const char* kLiteralTitle = "Name Server Host literal";
constexpr const char* kNamedTitle = "Name Server Host";

// What a send raises while the lookup of `name` has not answered: what a failed lookup raises
// for "try again".
std::string TryAgain(const std::string& name) {
  return "Host not found: '" + name + "' (Temporary failure in name resolution)";
}
// Generous for a loaded machine: every wait ends as soon as what it waits for has come.
constexpr int kDeadlineMs = 10000;

class SilentNameServerTest : public ::testing::Test {
 protected:
  // The resolver pointed at the test's name server, with `options`; the receiver's name (one
  // of the test's own, as the plug-in's module state outlives a test) and an address stored for
  // two host titles.
  bool UseNameServer(const std::string& options) {
    name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           ".invalid.example";
    if (std::string failure = UseNameServerAt(kNameServer, options, home.Root());
        !failure.empty()) {
      skipped = failure;
      return false;
    }
    posix_system::SelectUiBackend(posix_system::UiBackend::kNonInteractive);
    posix::KeyFileSettingsStore store;
    store.Save(kLiteralTitle, std::string("Plugins\\") + kFile, "RemoteHost", kReceiver);
    store.Save(kNamedTitle, std::string("Plugins\\") + kFile, "RemoteHost", name);
    return true;
  }

  // The registered plug-in, sending to the name; 0, or the port of its socket when
  // `pluginPort`, shown by a first frame to the receiver's address.
  std::unique_ptr<AutomationClient> Plugin(UdpEndpoint& receiver, std::uint16_t* pluginPort) {
    EXPECT_TRUE(RegisterServer(BinDir() + "/Scenara.out.so"));
    auto plugin = std::make_unique<AutomationClient>("Scenara.clsOutputDriver");
    EXPECT_TRUE(plugin->Valid());
    if (pluginPort != nullptr) {
      plugin->Call("Init", {std::string(kLiteralTitle), std::string(kFile)});
      plugin->Call("Enable");
      plugin->Call("SetChannel", {512, 0});
      const std::optional<Datagram> frame = receiver.Receive(kDeadlineMs);
      EXPECT_TRUE(frame);
      *pluginPort = frame ? frame->port : 0;
    }
    // Init leaves the socket open, on the same port.
    plugin->Call("Init", {std::string(kNamedTitle), std::string(kFile)});
    plugin->Call("Enable");
    return plugin;
  }

  TempHome home;
  std::string name;
  std::string skipped;
};

// Polls the plug-in every 100 ms from another thread and counts those not answered within a
// second: a host thread held by a lookup misses that by the resolver's time-out, seconds, while
// a busy machine's scheduling delays an answer by tens of milliseconds at most.
class Poller {
 public:
  explicit Poller(std::uint16_t pluginPort) : socket_(kPoller, 0) {
    thread_ = std::thread([this, pluginPort] {
      while (!stop_) {
        const auto next = Clock::now() + std::chrono::milliseconds(100);
        while (socket_.Receive(0)) {
        }  // a late answer of the poll before
        socket_.SendTo("127.0.0.1", pluginPort, {'E', 'S', 'P', 'P', 1});
        ++sent_;
        if (!socket_.Receive(kAnswerWithinMs)) ++late_;
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~Poller() {
    stop_ = true;
    thread_.join();
  }
  int Sent() const { return sent_; }
  int Late() const { return late_; }

 private:
  static constexpr int kAnswerWithinMs = 1000;
  UdpEndpoint socket_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::atomic<int> late_{0};
  std::thread thread_;
};

// 200 channel changes 10 ms apart with the event loop running between them, as in a host, while
// the name server stays silent (each lookup would take 4 s): every call fails with "try again"
// within the bound, and every poll is answered meanwhile.
TEST_F(SilentNameServerTest, ChannelChangesNeverWaitLongerThanTheBound) {
  if (!UseNameServer("timeout:2 attempts:2")) GTEST_SKIP() << skipped;
  NameServer silent(kNameServer);
  UdpEndpoint receiver(kReceiver, 3333);
  ASSERT_TRUE(silent.Bound() && receiver.Bound());
  std::uint16_t pluginPort = 0;
  auto plugin = Plugin(receiver, &pluginPort);
  ASSERT_NE(pluginPort, 0);

  std::vector<double> took;
  {
    Poller poller(pluginPort);
    for (int i = 0; i < 200; ++i) {
      const auto before = Clock::now();
      const CallResult result = plugin->Call("SetChannel", {1 + i, i});
      took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      ASSERT_EQ(result.error, 11001) << "call " << i;
      ASSERT_EQ(result.text, TryAgain(name)) << "call " << i;
      posix_system::RunEventLoopFor(10);
    }
    EXPECT_GE(poller.Sent(), 10);
    EXPECT_EQ(poller.Late(), 0) << "of " << poller.Sent() << " polls";
  }
  ExpectWithinTheLookupBound(took);
  silent.TakeQueries();
  EXPECT_GT(silent.Queries(), 0) << "the lookup did not reach the name server";
}

// The levels set while the lookup runs are kept, and the latest universe reaches the receiver
// once, when the name resolves.
TEST_F(SilentNameServerTest, TheLatestUniverseGoesOutOnceTheNameResolves) {
  if (!UseNameServer("timeout:5 attempts:1")) GTEST_SKIP() << skipped;
  NameServer server(kNameServer);
  UdpEndpoint receiver(kReceiver, 3333);
  ASSERT_TRUE(server.Bound() && receiver.Bound());
  auto plugin = Plugin(receiver, nullptr);
  ASSERT_TRUE(server.WaitForQuery(kDeadlineMs));

  EXPECT_EQ(plugin->Call("SetChannel", {1, 10}).text, TryAgain(name));
  EXPECT_EQ(plugin->Call("SetChannel", {2, 20}).error, 11001);
  EXPECT_FALSE(receiver.Waiting());
  server.AnswerAll(kReceiver);
  ASSERT_TRUE(posix_system::RunEventLoopUntil([&] { return receiver.Waiting(); }, kDeadlineMs));
  const std::optional<Datagram> frame = receiver.Receive(0);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->bytes.size(), 521u);
  EXPECT_EQ(frame->bytes[9], 10);
  EXPECT_EQ(frame->bytes[10], 20);
  posix_system::RunEventLoopFor(50);
  EXPECT_TRUE(receiver.NothingBeforeAMarker(kDeadlineMs));

  EXPECT_TRUE(plugin->Call("SetChannel", {3, 30}).True());
  const std::optional<Datagram> next = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->bytes[11], 30);
}

// The threads of this process.
std::size_t Threads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& thread :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// A copy of the plug-in loaded by the test, released and unloaded while its lookup waits for
// the silent name server: the unload does not wait, the copy stays in memory until the lookup
// has ended, and the process runs on once the lookup's thread is gone too.
TEST_F(SilentNameServerTest, AnUnloadDuringALookupLeavesTheLookupToEndByItself) {
  if (!UseNameServer("timeout:1 attempts:1")) GTEST_SKIP() << skipped;
  NameServer silent(kNameServer);
  ASSERT_TRUE(silent.Bound());
  const std::filesystem::path copy = home.Root() / "Scenara.out.so";
  std::filesystem::copy_file(BinDir() + "/Scenara.out.so", copy);
  void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
  auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_TRUE(getClassObject != nullptr && canUnloadNow != nullptr);
  const std::size_t threads = Threads();
  {
    base::ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(netout::kIdentity.classId, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
              S_OK);
    base::ComPtr<IDispatch> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)),
              S_OK);
    AutomationClient plugin(std::move(object));
    plugin.Call("Init", {std::string(kNamedTitle), std::string(kFile)});
    plugin.Call("Enable");
    EXPECT_EQ(plugin.Call("SetChannel", {1, 1}).text, TryAgain(name));
    ASSERT_TRUE(silent.WaitForQuery(kDeadlineMs));
    // The host ends without Disable or Term, the lookup still running.
  }
  ASSERT_EQ(canUnloadNow(), S_OK);
  dlclose(library);

  const auto loaded = [&] {
    void* still = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still != nullptr) dlclose(still);
    return still != nullptr;
  };
  EXPECT_TRUE(loaded()) << "the copy went while its lookup ran";
  EXPECT_TRUE(posix_system::RunEventLoopUntil([&] { return !loaded(); }, kDeadlineMs))
      << "the copy stays loaded after its lookup ended";
  // A thread coming back into the copy's code, or anything left of it for the loop to call,
  // would end the process here.
  EXPECT_TRUE(posix_system::RunEventLoopUntil([&] { return Threads() == threads; }, kDeadlineMs));
  posix_system::RunEventLoopFor(100);
}

}  // namespace
}  // namespace dmx::test
