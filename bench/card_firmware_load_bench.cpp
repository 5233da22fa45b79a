// LoadCardOS of a 64 KiB image (five port writes and one read a byte) against a bare loop of
// the same 393,216 port calls, side by side in each iteration. Goal: a ratio of at most 1.1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/side_by_side.h"
#include "cardout/card_module.h"
#include "tests/support/fake_platform.h"

// The port functions stay opaque to the optimiser, so the bare loop calls them as the plug-in
// does, with no copy specialised for its constant arguments.
#if defined(__clang__)
#define DMX_BENCH_OPAQUE __attribute__((noinline))
#else
#define DMX_BENCH_OPAQUE __attribute__((noipa))
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kBase = 256;
constexpr std::size_t kImageSize = 65536;

// A card's register window: the address latch and 64 KiB of memory.
struct Card {
  std::uint32_t latch = 0;
  std::uint8_t memory[kImageSize] = {};
} card;

DMX_BENCH_OPAQUE void WritePort(std::uint32_t port, std::uint8_t value) {
  switch (port - kBase) {
    case 0:
      card.latch = (card.latch & 0xFF00u) | value;
      break;
    case 1:
      card.latch = (card.latch & 0x00FFu) | (std::uint32_t{value} << 8);
      break;
    case 2:
      card.memory[card.latch] = value;
      break;
    default:
      break;
  }
}

DMX_BENCH_OPAQUE std::uint8_t ReadPort(std::uint32_t port) {
  return port - kBase == 2 ? card.memory[card.latch] : 0xFF;
}

void LoadCardOSAgainstBarePortLoop(benchmark::State& state) {
  std::vector<std::uint8_t> image(kImageSize);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + 7);
  dmx::test::FakePlatform platform;
  platform.files.files["/plugins/VTHDMX12.BIN"] = image;
  platform.libraries.available["libdlportio.so"] = {
      {"DlPortReadPortUchar", reinterpret_cast<void*>(&ReadPort)},
      {"DlPortWritePortUchar", reinterpret_cast<void*>(&WritePort)}};
  dmx::cardout::CardModule module(platform);

  double loadSeconds = 0;
  double bareSeconds = 0;
  bool allLoaded = true;
  auto load = [&] {
    auto start = Clock::now();
    allLoaded = module.LoadCardOS(kBase, "VTHDMX12.BIN") && allLoaded;
    loadSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    platform.traces.clear();
  };
  auto bare = [&] {
    auto start = Clock::now();
    int mismatches = 0;
    for (std::uint32_t a = 0; a < kImageSize; ++a) {
      WritePort(kBase, static_cast<std::uint8_t>(a & 255));
      WritePort(kBase + 1, static_cast<std::uint8_t>(a >> 8));
      WritePort(kBase + 2, image[a]);
      WritePort(kBase, static_cast<std::uint8_t>(a & 255));
      WritePort(kBase + 1, static_cast<std::uint8_t>(a >> 8));
      if (ReadPort(kBase + 2) != image[a]) ++mismatches;
    }
    benchmark::DoNotOptimize(mismatches);
    bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  };
  dmx::bench::RunSideBySide(state, load, bare);
  if (!allLoaded) state.SkipWithError("the image did not verify");
  const double rounds = static_cast<double>(state.iterations());
  state.counters["load_ms"] = loadSeconds / rounds * 1e3;
  state.counters["bare_ms"] = bareSeconds / rounds * 1e3;
  state.counters["ratio"] = loadSeconds / bareSeconds;  // goal: at most 1.1
}

BENCHMARK(LoadCardOSAgainstBarePortLoop)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
