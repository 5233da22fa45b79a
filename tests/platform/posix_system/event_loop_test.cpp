// Running the event loop until a condition holds: it stops at the dispatch that made it true,
// or at the deadline.
#include <gtest/gtest.h>

#include <glib.h>

#include "platform/posix_system/event_loop.h"

namespace dmx::test {
namespace {

gboolean Count(gpointer counter) {
  ++*static_cast<int*>(counter);
  return G_SOURCE_CONTINUE;
}

TEST(EventLoopTest, RunsUntilTheDispatchThatMakesTheConditionTrue) {
  int ticks = 0;
  const guint timer = g_timeout_add(5, Count, &ticks);
  EXPECT_TRUE(posix_system::RunEventLoopUntil([&] { return ticks >= 3; }, 60000));
  g_source_remove(timer);
  EXPECT_EQ(ticks, 3);  // not one tick more: the loop stopped at once
}

TEST(EventLoopTest, ADeadlineEndsTheWaitWithFalse) {
  int ticks = 0;
  const guint timer = g_timeout_add(1, Count, &ticks);
  EXPECT_FALSE(posix_system::RunEventLoopUntil([] { return false; }, 30));
  g_source_remove(timer);
  EXPECT_GE(ticks, 1);  // what was due ran meanwhile
}

TEST(EventLoopTest, AConditionThatAlreadyHoldsDispatchesNothing) {
  int idles = 0;
  const guint idle = g_idle_add(Count, &idles);
  EXPECT_TRUE(posix_system::RunEventLoopUntil([] { return true; }, 60000));
  EXPECT_EQ(idles, 0);
  g_source_remove(idle);
}

}  // namespace
}  // namespace dmx::test
