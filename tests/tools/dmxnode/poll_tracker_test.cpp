#include "tools/dmxnode/poll_tracker.h"

#include <gtest/gtest.h>

namespace dmx::test {
namespace {

using namespace std::chrono_literals;
using Notes = std::vector<std::string>;

const tools::Endpoint kPlugin{"127.0.0.1", 4000};
const std::vector<std::uint8_t> kReply = {0x45, 0x53, 0x50, 0x52, 0,   0,   0,   0,   0,   0,
                                          0x00, 0x02, 0,    0,    'P', 'u', 'l', 't', 'a', 'v',
                                          'i',  'o',  'n',  0,    0,   0,   0,   0};
const std::vector<std::uint8_t> kAck = {0x45, 0x53, 0x41, 0x50, 0xFF, 0x00};

class PollTrackerTest : public ::testing::Test {
 protected:
  dmxnode::PollTracker tracker_{{"127.0.0.1", "::1"}, 100ms};
  dmxnode::PollTracker::Clock::time_point t0_ = dmxnode::PollTracker::Clock::now();
};

TEST_F(PollTrackerTest, PollsThePortTheFramesComeFromAtOnceThenEveryInterval) {
  EXPECT_FALSE(tracker_.Due(t0_)) << "no port before the first frame";
  tracker_.FrameFrom({"127.0.0.2", 4000}, t0_);
  EXPECT_FALSE(tracker_.Due(t0_)) << "another host's frames teach nothing";

  tracker_.FrameFrom(kPlugin, t0_);
  EXPECT_EQ(tracker_.Due(t0_), kPlugin);
  EXPECT_FALSE(tracker_.Due(t0_ + 99ms));
  tracker_.FrameFrom(kPlugin, t0_ + 99ms);
  EXPECT_EQ(tracker_.Due(t0_ + 100ms), kPlugin);
  EXPECT_EQ(tracker_.TakeNotes(), Notes{"polling 127.0.0.1:4000 every 100 ms"});

  // The plug-in reopened its socket: the new port is polled at once.
  const tools::Endpoint reopened{"127.0.0.1", 4001};
  tracker_.FrameFrom(reopened, t0_ + 120ms);
  EXPECT_EQ(tracker_.Due(t0_ + 120ms), reopened);
  EXPECT_EQ(tracker_.TakeNotes(),
            Notes{"the plug-in on 127.0.0.1 now sends from port 4001; polling there"});
}

TEST_F(PollTrackerTest, AnAnswerIsNotedWhenItIsNew) {
  tracker_.FrameFrom(kPlugin, t0_);
  tracker_.TakeNotes();
  tracker_.AnswerFrom(kPlugin, tools::DecodePollAnswer(kReply), t0_ + 1ms);
  tracker_.AnswerFrom(kPlugin, tools::DecodePollAnswer(kReply), t0_ + 101ms);
  tracker_.AnswerFrom(kPlugin, tools::DecodePollAnswer(kAck), t0_ + 201ms);
  EXPECT_EQ(tracker_.TakeNotes(),
            (Notes{"poll answer from 127.0.0.1:4000: poll reply \"ESPR\" (28 bytes): value 2, "
                   "node name \"Pultavion\"",
                   "poll answer from 127.0.0.1:4000: acknowledgement \"ESAP\" (6 bytes)"}));
  EXPECT_EQ(tracker_.NodeName(), "Pultavion");

  tracker_.AnswerFrom({"127.0.0.9", 4000}, tools::DecodePollAnswer(kReply), t0_ + 202ms);
  EXPECT_EQ(tracker_.TakeNotes(), Notes{}) << "not the polled host";
}

TEST_F(PollTrackerTest, SilenceAfterThreeIntervalsIsNotedOnceUntilHeardAgain) {
  tracker_.FrameFrom(kPlugin, t0_);
  tracker_.AnswerFrom(kPlugin, tools::DecodePollAnswer(kReply), t0_ + 100ms);
  tracker_.TakeNotes();

  tracker_.Due(t0_ + 399ms);
  EXPECT_EQ(tracker_.TakeNotes(), Notes{}) << "answers count as signs of life";
  tracker_.Due(t0_ + 400ms);
  tracker_.Due(t0_ + 900ms);
  EXPECT_EQ(tracker_.TakeNotes(),
            Notes{"127.0.0.1:4000 fell silent: no frame and no poll answer for 300 ms"});
  EXPECT_EQ(tracker_.Due(t0_ + 1000ms), kPlugin) << "polling goes on";

  // What answers after a silence is news again.
  tracker_.AnswerFrom(kPlugin, tools::DecodePollAnswer(kReply), t0_ + 1001ms);
  EXPECT_EQ(tracker_.TakeNotes(),
            (Notes{"127.0.0.1:4000 is heard again",
                   "poll answer from 127.0.0.1:4000: poll reply \"ESPR\" (28 bytes): value 2, "
                   "node name \"Pultavion\""}));
}

}  // namespace
}  // namespace dmx::test
