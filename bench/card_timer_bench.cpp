// Regularity of the card plug-in's output timer: timSend of a module driving the simulated USB
// interface on every tick, beside a bare GLib timeout of the same period in the same main loop.
// Over 1,000 ticks each: the mean period against 45 ms and the 99th percentile of the deviation.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "cardout/card_module.h"
#include "contract/cls_output_driver.h"
#include "platform/platform.h"
#include "sim/dmxsim.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts periods, not stamps: a period lies between two stamps, so 1,000 periods need kTicks + 1
// stamps.
constexpr std::size_t kTicks = 1000;
constexpr double kPeriodMs = 45.0;

// The system's platform, with each timer tick time-stamped before it runs.
class StampingPlatform final : public dmx::platform::Platform {
 public:
  explicit StampingPlatform(std::vector<Clock::time_point>& stamps)
      : inner_(dmx::platform::CreatePlatform()), stamps_(stamps) {}

  dmx::platform::SettingsStore& Settings() override { return inner_->Settings(); }
  dmx::platform::UiService& Ui() override { return inner_->Ui(); }
  dmx::base::NumberFormat UserNumberFormat() override { return inner_->UserNumberFormat(); }
  std::unique_ptr<dmx::platform::UdpSocket> CreateUdpSocket(
      const dmx::platform::UdpSocketSettings& settings,
      dmx::platform::UdpSocket::ReceiveHandler onReceive) override {
    return inner_->CreateUdpSocket(settings, std::move(onReceive));
  }
  std::unique_ptr<dmx::platform::PeriodicTimer> CreateTimer(std::uint32_t periodMilliseconds,
                                                            std::function<void()> onTick) override {
    return inner_->CreateTimer(periodMilliseconds, [this, onTick = std::move(onTick)] {
      stamps_.push_back(Clock::now());
      onTick();
    });
  }
  dmx::platform::LibraryLoader& Libraries() override { return inner_->Libraries(); }
  dmx::platform::DeviceDrivers& Drivers() override { return inner_->Drivers(); }
  dmx::platform::Clock& Time() override { return inner_->Time(); }
  dmx::platform::ModuleFiles& Files() override { return inner_->Files(); }
  void Trace(const std::string& text) override { inner_->Trace(text); }

 private:
  std::unique_ptr<dmx::platform::Platform> inner_;
  std::vector<Clock::time_point>& stamps_;
};

struct Regularity {
  double meanMs;
  double p99DeviationMs;
};

// Needs at least two stamps, in the order they were taken.
Regularity Measure(const std::vector<Clock::time_point>& stamps) {
  std::vector<double> deviations;
  double total = 0;
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    double period = std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count();
    total += period;
    deviations.push_back(std::fabs(period - kPeriodMs));
  }
  std::sort(deviations.begin(), deviations.end());
  // An index into the sorted deviations, rounded down: for 1,000 of them 0.99 * 999 = 989.01, so
  // element 989, the 990th smallest.
  auto p99 = static_cast<std::size_t>(0.99 * static_cast<double>(deviations.size() - 1));
  return {total / static_cast<double>(deviations.size()), deviations[p99]};
}

gboolean StampBare(gpointer data) {
  static_cast<std::vector<Clock::time_point>*>(data)->push_back(Clock::now());
  // Keeps the timeout alive; a source that ended here would leave the waiting loop short of stamps
  // for ever.
  return G_SOURCE_CONTINUE;
}

void TimerRegularityAgainstBareGlibTimeout(benchmark::State& state) {
  std::vector<Clock::time_point> cardStamps;
  std::vector<Clock::time_point> bareStamps;
  cardStamps.reserve(kTicks + 1);
  bareStamps.reserve(kTicks + 1);
  DmxSimReset();
  DmxSimSetUsbIdentification(1);
  StampingPlatform platform(cardStamps);
  dmx::cardout::CardModule module(platform);
  module.CardType = 3;
  dmx::contract::clsOutputDriver driver(module, [] { return dmx::contract::ObjectReference(); });
  for (auto _ : state) {
    driver.Enable();
    if (!module.PortState.UsbOpen) {
      state.SkipWithError("the simulated USB interface did not open");
      return;
    }
    guint bare = g_timeout_add(static_cast<guint>(kPeriodMs), &StampBare, &bareStamps);
    while (cardStamps.size() <= kTicks || bareStamps.size() <= kTicks) {
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(bare);
    driver.Disable();
  }
  cardStamps.resize(kTicks + 1);
  bareStamps.resize(kTicks + 1);
  const Regularity card = Measure(cardStamps);
  const Regularity plain = Measure(bareStamps);
  state.counters["timSend_mean_ms"] = card.meanMs;
  state.counters["timSend_p99_dev_ms"] = card.p99DeviationMs;
  state.counters["glib_mean_ms"] = plain.meanMs;
  state.counters["glib_p99_dev_ms"] = plain.p99DeviationMs;
  DmxSimUsbState usb{};
  DmxSimGetUsbState(&usb);
  state.counters["usb_frames"] = usb.frames;
}

// One iteration already lasts about 45 s (1,000 * 45 ms). The vectors are not emptied between
// iterations, so a second one would find them full and measure nothing new.
BENCHMARK(TimerRegularityAgainstBareGlibTimeout)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
