// What a frame costs beyond the system call: SetChannel called by name through dispatch (the
// member identifier looked up once, as a host caches it) against a bare sendto loop of the same
// 521-byte datagrams to the same receiver, measured side by side in each iteration.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/automation_functions.h"
#include "platform/posix/key_file_settings_store.h"
#include "tests/support/automation_client.h"
#include "tests/support/temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kReceiver = "127.0.0.99";
constexpr int kFramesPerRound = 2000;

// Drains the receiver so the kernel's queue never fills and drops.
class Receiver {
 public:
  Receiver() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3333);
    inet_pton(AF_INET, kReceiver, &a.sin_addr);
    // Without the receiver the plug-in's sends would fail and the figures mean nothing.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::perror("frame_send_bench: cannot receive on 127.0.0.99:3333");
      std::exit(1);
    }
    timeval timeout{0, 100000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    thread_ = std::thread([this] {
      char buffer[2048];
      while (!stop_) {
        if (recv(fd_, buffer, sizeof buffer, 0) > 0) ++received_;
      }
    });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  long Received() const { return received_; }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<long> received_{0};
  std::thread thread_;
};

// The same kind of socket the plug-in uses: dual-stack, to the IPv4-mapped address.
class BareSender {
 public:
  BareSender() {
    fd_ = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int off = 0;
    setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    to_.sin6_family = AF_INET6;
    to_.sin6_port = htons(3333);
    inet_pton(AF_INET6, "::ffff:127.0.0.99", &to_.sin6_addr);
    std::memcpy(frame_, "ESDD\x00\x01\x01\x00\x02", 9);
  }
  ~BareSender() { close(fd_); }
  void Send(std::uint8_t level) {
    frame_[9] = level;
    sendto(fd_, frame_, sizeof frame_, 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_ = -1;
  sockaddr_in6 to_{};
  std::uint8_t frame_[521] = {};
};

void FramesThroughDispatchAgainstBareSendto(benchmark::State& state) {
  dmx::test::TempHome home;
  const std::string bin = std::filesystem::path(dmx::test::BinDir()).string();
  if (!dmx::test::RegisterServer(bin + "/Scenara.out.so")) {
    state.SkipWithError("cannot register Scenara.out.so (set DMX_BIN_DIR)");
    return;
  }
  dmx::posix::KeyFileSettingsStore().Save("Bench", "Plugins\\Scenara.out", "RemoteHost", kReceiver);
  Receiver receiver;
  dmx::test::AutomationClient plugin("Scenara.clsOutputDriver");
  plugin.Call("Init", {std::string("Bench"), std::string("Scenara.out")});
  plugin.Call("Enable");

  IDispatch* object = plugin.Object();
  std::u16string name = u"SetChannel";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  LONG channel = 1;
  LONG value = 0;
  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  arguments[0].vt = VT_I4 | VT_BYREF;  // VALUE (arguments are held in reverse)
  arguments[0].plVal = &value;
  arguments[1].vt = VT_I4 | VT_BYREF;  // Channel
  arguments[1].plVal = &channel;
  DISPPARAMS params{arguments, nullptr, 2, 0};

  BareSender bare;
  double pluginSeconds = 0;
  double bareSeconds = 0;
  long frames = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) {
      value = i & 0xFF;
      VARIANT result;
      result.vt = VT_EMPTY;
      object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    }
    auto middle = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) bare.Send(static_cast<std::uint8_t>(i));
    auto end = Clock::now();
    pluginSeconds += std::chrono::duration<double>(middle - start).count();
    bareSeconds += std::chrono::duration<double>(end - middle).count();
    frames += kFramesPerRound;
  }
  plugin.Call("Disable");
  const double pluginRate = static_cast<double>(frames) / pluginSeconds;
  const double bareRate = static_cast<double>(frames) / bareSeconds;
  state.counters["plugin_frames_per_s"] = pluginRate;
  state.counters["bare_frames_per_s"] = bareRate;
  state.counters["ratio"] = pluginRate / bareRate;  // goal: at least 0.9
  state.counters["received"] = static_cast<double>(receiver.Received());
}

BENCHMARK(FramesThroughDispatchAgainstBareSendto)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
