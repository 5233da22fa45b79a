#include "platform/tick_deadline.h"

#include <gtest/gtest.h>

namespace dmx::test {
namespace {

constexpr std::int64_t kPeriod = 45;

TEST(TickDeadlineTest, NextDeadlineKeepsTheGridAndSkipsWhatWasMissed) {
  const struct {
    const char* name;
    std::int64_t deadline;
    std::int64_t now;
    std::int64_t next;
  } cases[] = {
      {"on time", 45, 45, 90},
      {"woken a little early", 45, 44, 90},
      {"late by less than half a period", 45, 60, 90},
      {"late by nearly a period: the next stays on the grid", 45, 89, 90},
      {"busy for three periods: one tick, not a burst", 45, 190, 225},
      {"busy for exactly one period", 45, 90, 135},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t next = platform::NextTickDeadline(c.deadline, c.now, kPeriod);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ((next - c.deadline) % kPeriod, 0) << "off the grid";
    EXPECT_GT(next, c.now) << "a deadline that has passed";
  }
}

TEST(TickDeadlineTest, MillisecondsUntilNeverEndsBeforeTheDeadline) {
  const struct {
    std::int64_t deadline;
    std::int64_t now;
    std::int64_t frequency;
    std::uint32_t milliseconds;
  } cases[] = {
      {45, 0, 1000, 45},
      {100, 50, 1000, 50},
      {450001, 0, 10'000'000, 46},  // 45.0001 ms rounds up
      {450000, 0, 10'000'000, 45},
      {10, 20, 1000, 0},  // passed
      {3'000'000'000'000, 0, 1'000'000'000, 3'000'000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MillisecondsUntil(c.deadline, c.now, c.frequency), c.milliseconds)
        << c.deadline << " from " << c.now << " at " << c.frequency << "/s";
  }
}

}  // namespace
}  // namespace dmx::test
