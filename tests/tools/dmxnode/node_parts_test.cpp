// The small parts of the node: its status line, its sender filter, the back-off between
// attempts to reach OLA and the limit on notes about bad datagrams.
#include <gtest/gtest.h>

#include "tools/common/datagram_socket.h"
#include "tools/dmxnode/node_status.h"
#include "tools/dmxnode/note_limiter.h"
#include "tools/dmxnode/reconnect_backoff.h"
#include "tools/dmxnode/sender_filter.h"

namespace dmx::test {
namespace {

using namespace std::chrono_literals;

TEST(NodeStatusTest, SaysWhatArrivesAndWhetherOlaTakesIt) {
  EXPECT_EQ(dmxnode::StatusLine({}),
            "universe 1: OLA not connected; no sender yet, 0 frames (0.0/s), 0 malformed");
  dmxnode::NodeStatus status;
  status.sender = "127.0.0.1:40123";
  status.nodeName = "Pultavion";
  status.framesPerSecond = 231.04;
  status.frames = 5210;
  status.malformed = 2;
  status.ignored = 7;
  status.olaConnected = true;
  status.universeRefused = true;
  status.universe = 12;
  EXPECT_EQ(dmxnode::StatusLine(status),
            "universe 12: refused by OLA; from 127.0.0.1:40123 (Pultavion), 5210 frames "
            "(231.0/s), 2 malformed, 7 ignored");
  status.universeRefused = false;
  EXPECT_EQ(dmxnode::StatusLine(status).rfind("universe 12: OLA connected; from", 0), 0u);
}

TEST(SenderFilterTest, TakesTheNamedSendersOnlyOrEveryone) {
  dmxnode::SenderFilter everyone;
  EXPECT_TRUE(everyone.TakesEveryone());
  EXPECT_TRUE(everyone.Accepts("192.0.2.1"));
  EXPECT_TRUE(dmxnode::SenderFilter::ForHosts({}).TakesEveryone());

  // A mapped IPv6 address is the IPv4 sender it stands for, as the socket reports it.
  dmxnode::SenderFilter named =
      dmxnode::SenderFilter::ForHosts({"127.0.0.1", "::ffff:127.0.0.2", "127.0.0.1"});
  EXPECT_EQ(named.Addresses(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  EXPECT_TRUE(named.Accepts("127.0.0.2"));
  EXPECT_FALSE(named.Accepts("127.0.0.3"));
  EXPECT_FALSE(named.Accepts("::1"));

  EXPECT_THROW(dmxnode::SenderFilter::ForHosts({"no host"}), tools::SocketError);
}

TEST(ReconnectBackoffTest, DoublesUpToTheCeilingAndStartsOverAfterReset) {
  dmxnode::ReconnectBackoff backoff(100ms, 500ms);
  std::vector<long> waits;
  for (int i = 0; i < 5; ++i) waits.push_back(static_cast<long>(backoff.Next().count()));
  EXPECT_EQ(waits, (std::vector<long>{100, 200, 400, 500, 500}));
  backoff.Reset();
  EXPECT_EQ(backoff.Next(), 100ms);
}

TEST(NoteLimiterTest, LetsABurstThroughAndCountsTheRest) {
  dmxnode::NoteLimiter limiter(2, 1000ms);
  const auto t0 = dmxnode::NoteLimiter::Clock::now();
  std::uint64_t skipped = 99;
  EXPECT_TRUE(limiter.Allow(t0, skipped));
  EXPECT_EQ(skipped, 0u);
  EXPECT_TRUE(limiter.Allow(t0 + 1ms, skipped));
  EXPECT_FALSE(limiter.Allow(t0 + 2ms, skipped));
  EXPECT_FALSE(limiter.Allow(t0 + 999ms, skipped));
  EXPECT_TRUE(limiter.Allow(t0 + 1000ms, skipped));
  EXPECT_EQ(skipped, 2u);
}

}  // namespace
}  // namespace dmx::test
