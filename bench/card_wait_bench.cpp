// How far WaitMicroseconds(50) overshoots on this machine's counter, beside the cost of one
// counter read: median and 99th percentile over many waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cardout/card_module.h"
#include "platform/platform.h"

namespace {

constexpr int kWaitsPerRound = 2000;
constexpr int kReadsForCost = 1000000;

// Takes its own copy, so sorting leaves the caller's order alone. `values` must not be empty. The
// index is rounded down: for 20,000 waits the median is element 9999 and the 99th percentile
// element 19799.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

void WaitMicroseconds50Overshoot(benchmark::State& state) {
  auto platform = dmx::platform::CreatePlatform();
  dmx::cardout::CardModule module(*platform);
  dmx::platform::Clock& clock = platform->Time();
  module.PortState.PerfFrequency = clock.Frequency();
  const double countsPerMicrosecond = static_cast<double>(clock.Frequency()) / 1e6;

  std::vector<double> overshoots;
  for (auto _ : state) {
    for (int i = 0; i < kWaitsPerRound; ++i) {
      const std::int64_t start = clock.Counter();
      module.WaitMicroseconds(50);
      const std::int64_t end = clock.Counter();
      overshoots.push_back(static_cast<double>(end - start) / countsPerMicrosecond - 50.0);
    }
  }
  const std::int64_t first = clock.Counter();
  for (int i = 1; i < kReadsForCost; ++i) benchmark::DoNotOptimize(clock.Counter());
  const std::int64_t last = clock.Counter();

  state.counters["overshoot_median_us"] = Percentile(overshoots, 0.5);
  state.counters["overshoot_p99_us"] = Percentile(overshoots, 0.99);
  state.counters["counter_read_ns"] =
      static_cast<double>(last - first) / countsPerMicrosecond * 1e3 / kReadsForCost;
}

BENCHMARK(WaitMicroseconds50Overshoot)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
