// The Linux output timer in the default main loop: ticks at or after their deadlines on the
// start's grid, none after Stop (also from inside a tick), and a tick's error traced while the
// ticks go on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "platform/posix/glib_timer.h"
#include "platform/posix_system/event_loop.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

constexpr std::uint32_t kPeriodMs = 5;
constexpr std::uint32_t kWaitMs = 10000;

TEST(GlibTimerTest, NoTickComesBeforeItsDeadlineOnTheStartsGrid) {
  std::vector<std::int64_t> ticks;
  posix::GlibTimer timer(kPeriodMs, [&] { ticks.push_back(g_get_monotonic_time()); });
  const std::int64_t start = g_get_monotonic_time();
  timer.Start();
  timer.Start();  // a running timer keeps its grid
  EXPECT_TRUE(timer.Running());
  ASSERT_TRUE(posix_system::RunEventLoopUntil([&] { return ticks.size() >= 20; }, kWaitMs));
  timer.Stop();
  EXPECT_FALSE(timer.Running());
  // Deadlines that passed while the loop was busy are skipped, so tick k is at deadline k or a
  // later one, never sooner.
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    EXPECT_GE(ticks[k], start + static_cast<std::int64_t>(k + 1) * kPeriodMs * 1000) << k;
  }
}

TEST(GlibTimerTest, NoTickAfterStopNorAfterAStopFromInsideATick) {
  int stoppedTicks = 0;
  int referenceTicks = 0;
  posix::GlibTimer* self = nullptr;
  posix::GlibTimer stopsItself(kPeriodMs, [&] {
    ++stoppedTicks;
    self->Stop();
  });
  self = &stopsItself;
  int stoppedOutside = 0;
  posix::GlibTimer stoppedBefore(kPeriodMs, [&] { ++stoppedOutside; });
  posix::GlibTimer reference(kPeriodMs, [&] { ++referenceTicks; });
  stopsItself.Start();
  stoppedBefore.Start();
  reference.Start();
  stoppedBefore.Stop();
  ASSERT_TRUE(posix_system::RunEventLoopUntil([&] { return referenceTicks >= 5; }, kWaitMs));
  EXPECT_EQ(stoppedTicks, 1);
  EXPECT_FALSE(stopsItself.Running());
  EXPECT_EQ(stoppedOutside, 0);

  // Started again, it ticks on a new grid.
  const std::int64_t restart = g_get_monotonic_time();
  std::int64_t firstAfterRestart = 0;
  posix::GlibTimer again(kPeriodMs, [&] {
    if (firstAfterRestart == 0) firstAfterRestart = g_get_monotonic_time();
  });
  again.Start();
  again.Stop();
  again.Start();
  ASSERT_TRUE(posix_system::RunEventLoopUntil([&] { return firstAfterRestart != 0; }, kWaitMs));
  EXPECT_GE(firstAfterRestart, restart + std::int64_t{kPeriodMs} * 1000);
}

TEST(GlibTimerTest, ATicksErrorIsTracedAndTheTicksGoOn) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* traced;
  };
  const std::vector<Case> cases = {
      {"runtime error", [] { throw base::RuntimeError(6, "Overflow"); }, "error 6: Overflow"},
      {"other exception", [] { throw std::logic_error("bad state"); }, "bad state"},
      {"anything else", [] { throw 42; }, "unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> traces;
    int ticks = 0;
    posix::GlibTimer timer(
        kPeriodMs,
        [&] {
          if (++ticks == 1) c.fail();
        },
        [&](const std::string& text) { traces.push_back(text); });
    timer.Start();
    EXPECT_TRUE(posix_system::RunEventLoopUntil([&] { return ticks >= 3; }, kWaitMs));
    timer.Stop();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_THAT(traces[0], HasSubstr("timer tick failed"));
    EXPECT_THAT(traces[0], HasSubstr(c.traced));
  }
}

}  // namespace
}  // namespace dmx::test
