// How long the host's thread is held when the receiver's name has to be looked up and the name
// server never answers (resolver time-out 2 s, 2 attempts): 200 SetChannel calls 10 ms apart,
// the event loop running between them as in a host, while another thread polls the plug-in
// every 100 ms. Reports the longest call, the share of the run spent inside calls and the polls
// not answered within 100 ms. Needs a private mount and network namespace (root, or
// unprivileged user namespaces).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/posix/key_file_settings_store.h"
#include "platform/posix_system/event_loop.h"
#include "platform/posix_system/user_interface.h"
#include "tests/support/automation_client.h"
#include "tests/support/name_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNameServer = "127.0.0.150";
constexpr const char* kReceiver = "127.0.0.151";
constexpr const char* kPoller = "127.0.0.152";
constexpr const char* kFile = "Scenara.out";
constexpr int kCalls = 200;
constexpr int kSpacingMs = 10;
constexpr int kPollPeriodMs = 100;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Polls the plug-in's port once a period and counts the answers that come within it.
class Poller {
 public:
  explicit Poller(std::uint16_t pluginPort) : socket_(kPoller, 0) {
    thread_ = std::thread([this, pluginPort] {
      while (!stop_) {
        const auto next = Clock::now() + std::chrono::milliseconds(kPollPeriodMs);
        while (socket_.Receive(0)) {
        }  // a late answer of the poll before
        socket_.SendTo("127.0.0.1", pluginPort, {'E', 'S', 'P', 'P', 1});
        ++sent_;
        if (socket_.Receive(kPollPeriodMs)) ++answered_;
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~Poller() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Sent() const { return sent_; }
  int Answered() const { return answered_; }

 private:
  dmx::test::UdpEndpoint socket_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

void SetChannelWithASilentNameServer(benchmark::State& state) {
  dmx::test::TempHome home;
  if (std::string failure =
          dmx::test::UseNameServerAt(kNameServer, "timeout:2 attempts:2", home.Root());
      !failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  dmx::test::NameServer silent(kNameServer);
  dmx::test::UdpEndpoint receiver(kReceiver, 3333);
  if (!silent.Bound() || !receiver.Bound() ||
      !dmx::test::RegisterServer(dmx::test::BinDir() + "/Scenara.out.so")) {
    state.SkipWithError("cannot bind the name server or the receiver, or register the plug-in");
    return;
  }
  dmx::posix_system::SelectUiBackend(dmx::posix_system::UiBackend::kNonInteractive);
  dmx::posix::KeyFileSettingsStore store;
  store.Save("Bench Literal", std::string("Plugins\\") + kFile, "RemoteHost", kReceiver);
  store.Save("Bench Silent", std::string("Plugins\\") + kFile, "RemoteHost",
             "receiver.invalid.example");
  dmx::test::AutomationClient plugin("Scenara.clsOutputDriver");
  // A first frame to an address shows the plug-in's port; a second Init changes the receiver
  // to the name and leaves the socket open on that port.
  plugin.Call("Init", {std::string("Bench Literal"), std::string(kFile)});
  plugin.Call("Enable");
  plugin.Call("SetChannel", {1, 1});
  const auto frame = receiver.Receive(5000);
  if (!frame) {
    state.SkipWithError("no frame from the plug-in");
    return;
  }
  plugin.Call("Init", {std::string("Bench Silent"), std::string(kFile)});

  std::vector<double> calls;
  double inside = 0;
  double run = 0;
  int pollsSent = 0;
  int pollsAnswered = 0;
  for (auto _ : state) {
    Poller poller(frame->port);
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      const auto before = Clock::now();
      plugin.Call("SetChannel", {1 + i % 512, i & 0xFF});
      const double ms = Milliseconds(Clock::now() - before);
      calls.push_back(ms);
      inside += ms;
      dmx::posix_system::RunEventLoopFor(kSpacingMs);
    }
    run += Milliseconds(Clock::now() - start);
    poller.Stop();
    pollsSent += poller.Sent();
    pollsAnswered += poller.Answered();
  }
  plugin.Call("Disable");
  plugin.Call("Term");
  std::sort(calls.begin(), calls.end());
  state.counters["longest_call_ms"] = calls.back();
  state.counters["p99_call_ms"] = calls[calls.size() * 99 / 100];
  state.counters["median_call_ms"] = calls[calls.size() / 2];
  state.counters["held_share"] = inside / run;
  state.counters["run_s"] = run / 1000;
  state.counters["polls"] = pollsSent;
  state.counters["polls_unanswered"] = pollsSent - pollsAnswered;
  state.counters["lookups_asked"] = silent.TakeQueries();
}

BENCHMARK(SetChannelWithASilentNameServer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
