// Regularity of timSend's timer on Windows: the deadline-scheduled WindowTimer of the platform
// layer beside a bare SetTimer of the same period on the same hidden window, both ticking in one
// message loop. Reports the mean period against 45 ms and the 99th percentile of the deviation.
//
//   timer_regularity_bench [TICKS]   (default 1000, about 45 s)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/win32/regularity.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/message_window.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/window_timer.h"

int main(int argc, char** argv) {
  using namespace dmx::win32;
  const std::size_t ticks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  constexpr double kPeriodMs = 45.0;

  MessageWindow window;
  std::vector<std::int64_t> deadlineStamps;
  std::vector<std::int64_t> bareStamps;
  deadlineStamps.reserve(ticks + 1);
  bareStamps.reserve(ticks + 1);

  WindowTimer timSend(window, 45, [&] { deadlineStamps.push_back(PerformanceCounter()); });
  const UINT_PTR bare =
      window.AddTimer([&](WPARAM, LPARAM) { bareStamps.push_back(PerformanceCounter()); });
  timSend.Start();
  SetTimer(window.Handle(), bare, 45, nullptr);
  while (deadlineStamps.size() <= ticks || bareStamps.size() <= ticks) RunMessageLoopFor(100);
  timSend.Stop();
  window.RemoveTimer(bare);
  deadlineStamps.resize(ticks + 1);
  bareStamps.resize(ticks + 1);

  const std::int64_t frequency = PerformanceFrequency();
  const auto deadline = dmx::bench::MeasureRegularity(deadlineStamps, frequency, kPeriodMs);
  const auto plain = dmx::bench::MeasureRegularity(bareStamps, frequency, kPeriodMs);
  std::printf("ticks %zu each, period %.0f ms\n", ticks, kPeriodMs);
  const auto print = [&](const char* name, const dmx::bench::Regularity& r) {
    std::printf(
        "%-20s mean %.4f ms (%+.3f%%)  p99 deviation %.3f ms  longest %.1f ms  skipped %d\n", name,
        r.meanMs, (r.meanMs / kPeriodMs - 1) * 100, r.p99DeviationMs, r.longestMs, r.skipped);
  };
  print("timSend (deadlines)", deadline);
  print("bare SetTimer", plain);
  return 0;
}
