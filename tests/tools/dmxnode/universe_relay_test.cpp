#include "tools/dmxnode/universe_relay.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dmx::test {
namespace {

struct RelayCase {
  const char* name;
  // Space-separated events: a number offers a frame with channel 1 at that level; "up" and
  // "down" are the connection; "ok" and "no" are OLA's answer to the update in flight; "retry".
  const char* events;
  std::vector<int> sent;  // channel 1 of each update handed to OLA, in order
  bool delivered;
  bool holding;
};

void PrintTo(const RelayCase& c, std::ostream* os) {
  *os << c.name;
}

class UniverseRelayTest : public ::testing::TestWithParam<RelayCase> {};

TEST_P(UniverseRelayTest, HandsOverTheLatestLevels) {
  const auto& c = GetParam();
  std::vector<int> sent;
  dmxnode::UniverseRelay relay([&](const dmxnode::Levels& levels) { sent.push_back(levels[0]); });
  std::istringstream events(c.events);
  for (std::string event; events >> event;) {
    if (event == "up") {
      relay.LinkUp();
    } else if (event == "down") {
      relay.LinkDown();
    } else if (event == "ok" || event == "no") {
      relay.Answered(event == "ok");
    } else if (event == "retry") {
      relay.Retry();
    } else {
      dmxnode::Levels levels{};
      levels[0] = static_cast<std::uint8_t>(std::stoi(event));
      relay.Offer(levels);
    }
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(relay.Delivered(), c.delivered);
  EXPECT_EQ(relay.Holding(), c.holding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UniverseRelayTest,
    ::testing::Values(
        RelayCase{"NothingBeforeTheFirstFrame", "up down up", {}, true, false},
        RelayCase{"FramesBeforeTheLinkWaitForIt", "1 2 3 up ok", {3}, true, false},
        RelayCase{"OneInFlightTheNewestWaiting", "up 1 2 3 4 ok ok", {1, 4}, true, false},
        RelayCase{"NotDeliveredUntilAnswered", "up 1 2 ok", {1, 2}, false, false},
        RelayCase{"LostInFlightGoesAgainAfterReconnect", "up 1 down up ok", {1, 1}, true, false},
        RelayCase{"NewerFrameWhileDownGoesInstead", "up 1 down 2 up ok", {1, 2}, true, false},
        // A restarted olad has nothing: what it had taken goes again.
        RelayCase{"TakenLevelsGoAgainAfterReconnect", "up 1 ok down up", {1, 1}, false, false},
        RelayCase{"RefusedIsHeldUntilRetry", "up 1 no 2 3", {1}, false, true},
        RelayCase{"RetrySendsTheLatest", "up 1 no 2 retry ok", {1, 2}, true, false},
        RelayCase{"ReconnectEndsTheHold", "up 1 no down up", {1, 1}, false, false},
        RelayCase{"AnAnswerWithNothingInFlightIsIgnored", "up ok 1 ok ok", {1}, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dmx::test
