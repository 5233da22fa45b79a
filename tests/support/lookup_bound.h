// What the name lookup tests of both systems ask of the host's calls while a lookup runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/sockets/datagram_socket.h"

namespace dmx::test {

// The calls' durations (ms): all but the two longest within the bound and a scheduler's few
// milliseconds, and none near what a call held by the lookup would take (the resolver's
// time-out, seconds); a busy machine may stall the odd call for longer than a frame.
inline void ExpectWithinTheLookupBound(std::vector<double> took) {
  constexpr double kSlackMs = 20;
  constexpr double kStalledMs = 250;
  std::sort(took.begin(), took.end());
  ASSERT_GE(took.size(), 3u);
  EXPECT_LE(took[took.size() - 3], sockets::DatagramSocket::kLookupWaitMilliseconds + kSlackMs);
  EXPECT_LE(took.back(), sockets::DatagramSocket::kLookupWaitMilliseconds + kStalledMs);
}

}  // namespace dmx::test
