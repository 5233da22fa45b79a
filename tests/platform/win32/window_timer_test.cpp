#include "platform/win32/window_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/win32/message_pump.h"

namespace dmx::test {
namespace {

using Clock = std::chrono::steady_clock;
using test::PumpUntil;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

class WindowTimerTest : public ::testing::Test {
 protected:
  win32::MessageWindow window_;
};

// Exact regularity is the benchmark's business; this only holds that the period is about
// right on average and ticks come on the thread that made the timer.
TEST_F(WindowTimerTest, TicksComeOnTheCreatingThreadAtThePeriodOnAverage) {
  std::vector<Clock::time_point> ticks;
  const DWORD thread = GetCurrentThreadId();
  bool otherThread = false;
  win32::WindowTimer timer(window_, 45, [&] {
    ticks.push_back(Clock::now());
    otherThread = otherThread || GetCurrentThreadId() != thread;
  });
  EXPECT_FALSE(timer.Running());
  timer.Start();
  timer.Start();  // keeps running, on the same schedule
  EXPECT_TRUE(timer.Running());
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 41; }, std::chrono::seconds(10)));
  timer.Stop();
  EXPECT_FALSE(otherThread);
  const double mean = Milliseconds(ticks[40] - ticks[0]) / 40;
  EXPECT_GT(mean, 43.0);
  EXPECT_LT(mean, 49.0);
}

TEST_F(WindowTimerTest, NoTickAfterStopEvenWhenStoppedInsideATick) {
  int ticks = 0;
  win32::WindowTimer* self = nullptr;
  win32::WindowTimer timer(window_, 10, [&] {
    if (++ticks == 3) self->Stop();
  });
  self = &timer;
  timer.Start();
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  win32::RunMessageLoopFor(150);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.Running());

  // Stopped from outside, with a tick perhaps already due.
  timer.Start();
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 4; }));
  timer.Stop();
  const int stoppedAt = ticks;
  Sleep(30);
  win32::RunMessageLoopFor(150);
  EXPECT_EQ(ticks, stoppedAt);
}

// A tick that keeps the loop running for several periods (as a message box does) gets no tick
// inside it, and afterwards the missed ticks are not made up in a burst.
TEST_F(WindowTimerTest, ABusyTickIsNeitherOverlappedNorMadeUpFor) {
  int depth = 0;
  int deepest = 0;
  std::vector<Clock::time_point> ticks;
  win32::WindowTimer timer(window_, 20, [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    ticks.push_back(Clock::now());
    if (ticks.size() == 2) win32::RunMessageLoopFor(150);
    --depth;
  });
  timer.Start();
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 6; }));
  timer.Stop();
  EXPECT_EQ(deepest, 1);
  // A tick delivered late (a busy machine) is followed by one on the old cadence, so one gap
  // may be short; but each deadline lies beyond the tick before, and the next one a period
  // later, so two gaps always span nearly a period. Made-up ticks would come all at once.
  for (std::size_t i = 3; i < ticks.size(); ++i) {
    EXPECT_GE(Milliseconds(ticks[i] - ticks[i - 2]), 10.0)
        << "ticks " << i - 1 << " and " << i << " came in a burst";
  }
}

TEST_F(WindowTimerTest, AnExceptionFromATickIsTracedAndDoesNotStopTheTimer) {
  int ticks = 0;
  std::vector<std::string> traces;
  win32::WindowTimer timer(
      window_, 10,
      [&] {
        ++ticks;
        throw std::runtime_error("out of paper");
      },
      [&](const std::string& text) { traces.push_back(text); });
  timer.Start();
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  timer.Stop();
  EXPECT_EQ(traces.size(), static_cast<std::size_t>(ticks));
  EXPECT_EQ(traces.front(), "timer tick failed: out of paper");
}

// Each module has its own window and timers; one module's timer does not tick another's.
TEST_F(WindowTimerTest, TimersOfTwoWindowsAreApart) {
  win32::MessageWindow other;
  int first = 0;
  int second = 0;
  win32::WindowTimer a(window_, 15, [&] { ++first; });
  win32::WindowTimer b(other, 15, [&] { ++second; });
  a.Start();
  ASSERT_TRUE(PumpUntil([&] { return first >= 3; }));
  EXPECT_EQ(second, 0);
  b.Start();
  a.Stop();
  const int firstStopped = first;
  ASSERT_TRUE(PumpUntil([&] { return second >= 3; }));
  EXPECT_EQ(first, firstStopped);
}

}  // namespace
}  // namespace dmx::test
