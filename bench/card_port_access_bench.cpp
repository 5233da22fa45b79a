// One port access through the card plug-in's binding of the port library against a direct call
// of the same function, side by side in each iteration. Goal: a ratio of at most 1.2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/side_by_side.h"
#include "cardout/port_io.h"

// The port functions stay opaque to the optimiser, so the bare loop calls them as the plug-in
// does, with no copy specialised for its constant arguments.
#if defined(__clang__)
#define DMX_BENCH_OPAQUE __attribute__((noinline))
#else
#define DMX_BENCH_OPAQUE __attribute__((noipa))
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCallsPerRound = 1000000;

std::uint8_t portSpace[4096];

DMX_BENCH_OPAQUE std::uint8_t ReadPort(std::uint32_t port) {
  return portSpace[port & 4095];
}
DMX_BENCH_OPAQUE void WritePort(std::uint32_t port, std::uint8_t value) {
  portSpace[port & 4095] = value;
}

// Hands out the two functions by name, as the system's loader would.
class LocalLibraries final : public dmx::platform::LibraryLoader {
 public:
  std::unique_ptr<dmx::platform::OutsideLibrary> TryLoad(const std::string&,
                                                         dmx::platform::LibrarySearch) override {
    return std::make_unique<Library>();
  }

 private:
  class Library final : public dmx::platform::OutsideLibrary {
   public:
    const std::string& FileName() const override { return name_; }
    void* Bind(const std::string& function) override {
      if (function == "DlPortReadPortUchar") return reinterpret_cast<void*>(&ReadPort);
      return reinterpret_cast<void*>(&WritePort);
    }
    void* TryBind(const std::string&) override { return nullptr; }

   private:
    std::string name_ = "libdlportio.so";
  };
};

void PortAccessThroughBindingAgainstDirectCall(benchmark::State& state) {
  LocalLibraries libraries;
  dmx::cardout::PortIo ports(libraries);
  double boundSeconds = 0;
  double directSeconds = 0;
  auto bound = [&] {
    auto start = Clock::now();
    for (std::uint32_t i = 0; i < kCallsPerRound; ++i) {
      const auto port = static_cast<std::uint16_t>(i);
      ports.Write(port, static_cast<std::uint8_t>(i));
      benchmark::DoNotOptimize(ports.Read(port));
    }
    boundSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  };
  auto direct = [&] {
    auto start = Clock::now();
    for (std::uint32_t i = 0; i < kCallsPerRound; ++i) {
      const auto port = static_cast<std::uint16_t>(i);
      WritePort(port, static_cast<std::uint8_t>(i));
      benchmark::DoNotOptimize(ReadPort(port));
    }
    directSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  };
  dmx::bench::RunSideBySide(state, bound, direct);
  const double calls = 2.0 * kCallsPerRound * static_cast<double>(state.iterations());
  state.counters["bound_ns"] = boundSeconds / calls * 1e9;
  state.counters["direct_ns"] = directSeconds / calls * 1e9;
  state.counters["ratio"] = boundSeconds / directSeconds;  // goal: at most 1.2
}

BENCHMARK(PortAccessThroughBindingAgainstDirectCall)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
