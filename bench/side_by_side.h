// Two measurements taken in turns within one run, so that machine drift hits both alike.
#pragma once

#include <benchmark/benchmark.h>

namespace dmx::bench {

// Runs `a` and `b` once per iteration, swapping which goes first each time, so that neither
// profits by the other's warm-up.
template <typename A, typename B>
void RunSideBySide(benchmark::State& state, A&& a, B&& b) {
  bool aFirst = true;
  for (auto _ : state) {
    if (aFirst) {
      a();
      b();
    } else {
      b();
      a();
    }
    aFirst = !aFirst;
  }
}

}  // namespace dmx::bench
