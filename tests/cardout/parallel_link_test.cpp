// The parallel link's handshake and the counter-based wait.
#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

using Texts = std::vector<std::string>;

class ParallelLinkTest : public CardFixture {
 protected:
  // The clock writes its counter reads and sleeps into the same log as the port accesses, so a
  // test can check how waits and register accesses interleave. PortState is filled by hand because
  // nothing here opens a port.
  ParallelLinkTest() {
    hardware.parallel.emplace();
    module.PortState.PerfFrequency = platform.clock.frequency;
    module.PortState.ParallelWait = 3;
    platform.clock.events = &hardware.log;
  }

  // The log with each run of counter reads folded into one "wait".
  Texts Folded() const {
    // How many reads a wait takes depends on the clock's step, so only its place in the sequence
    // is kept. A sleep entry is not folded and would split one wait into two.
    Texts folded;
    for (const auto& entry : hardware.log) {
      if (entry == "counter") {
        if (folded.empty() || folded.back() != "wait") folded.push_back("wait");
      } else {
        folded.push_back(entry);
      }
    }
    return folded;
  }
};

struct ByteCase {
  const char* name;
  // Polls past the end see the last value again, so {0x50} stands for a port that stays at 0x50
  // for 100 polls.
  std::vector<std::uint8_t> status;  // successive reads of the status register
  std::uint8_t control;
  int polls;
  std::uint8_t result;
  std::uint8_t strobeOn, strobeOff;
};

std::ostream& operator<<(std::ostream& out, const ByteCase& c) {
  return out << c.name;
}

class SendParallelByteTest : public ParallelLinkTest,
                             public ::testing::WithParamInterface<ByteCase> {};

// Polls until ready (at most 100 times, each unready poll followed by a wait), then the data
// byte and the strobe pulse from the control value read once, with a wait after each write.
TEST_P(SendParallelByteTest, HandshakeAndStatus) {
  const ByteCase& c = GetParam();
  hardware.parallel->status = c.status;
  hardware.parallel->control = c.control;
  EXPECT_EQ(module.SendParallelByte(888, 0x5A), c.result);
  Texts expected;
  for (int poll = 0; poll < c.polls; ++poll) {
    auto s = c.status[std::min(static_cast<std::size_t>(poll), c.status.size() - 1)];
    expected.push_back("R 889 " + std::to_string(s));
    // The poll that finds the port ready goes straight on without a wait. With three polls there
    // are waits after the first two, while a timeout also waits after its 100th poll.
    if (c.result != 0 || poll + 1 < c.polls) expected.push_back("wait");
  }
  // These accesses are expected after a timeout too: the byte 0x5A (90) still goes out and only
  // the result tells the caller. The status register is the data address plus 1 and the control
  // register is plus 2.
  Append(expected,
         {"R 890 " + std::to_string(c.control), "W 888 90", "wait",
          "W 890 " + std::to_string(c.strobeOn), "wait", "W 890 " + std::to_string(c.strobeOff)});
  EXPECT_EQ(Folded(), expected);
}

// In these rows a port is ready when 0x80 is set together with 0x40 or 0x10. If either lower bit
// is set without 0x80 the timeout result is 128; with 0x80 alone or nothing it is 64. The last
// poll decides, so {0x50, 0x10} gives 128. The strobe sets and then clears bit 0 and keeps the
// rest: 0xC5 gives 0xC5 and 0xC4, 0xFE gives 0xFF and 0xFE.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendParallelByteTest,
    ::testing::Values(ByteCase{"ReadyD0", {0xD0}, 0x00, 1, 0, 0x01, 0x00},
                      ByteCase{"Ready90", {0x90}, 0x00, 1, 0, 0x01, 0x00},
                      ByteCase{"ReadyC0", {0xC0}, 0x00, 1, 0, 0x01, 0x00},
                      ByteCase{"BusyThenReady", {0x50, 0x50, 0xD0}, 0x00, 3, 0, 0x01, 0x00},
                      ByteCase{"AbsentThenReady", {0x00, 0x80, 0x90}, 0x00, 3, 0, 0x01, 0x00},
                      ByteCase{"AlwaysBusy", {0x50}, 0x00, 100, 128, 0x01, 0x00},
                      ByteCase{"AlwaysBusy40", {0x40}, 0x00, 100, 128, 0x01, 0x00},
                      ByteCase{"NotBusyButOffline", {0x80}, 0x00, 100, 64, 0x01, 0x00},
                      ByteCase{"Nothing", {0x00}, 0x00, 100, 64, 0x01, 0x00},
                      ByteCase{"OtherControlBitsKept", {0xD0}, 0xC5, 1, 0, 0xC5, 0xC4},
                      ByteCase{"StrobeEndsClear", {0xD0}, 0x01, 1, 0, 0x01, 0x00},
                      ByteCase{
                          "BusyAfterReadyIsLastPoll", {0x50, 0x10}, 0xFE, 100, 128, 0xFF, 0xFE}),
    CaseName());

TEST_F(ParallelLinkTest, EachHandshakeWaitLastsTheConfiguredMicroseconds) {
  module.PortState.ParallelWait = 50;
  platform.clock.stepPerRead = 10;  // 10 µs a read: more than 50 µs after 6 reads
  module.SendParallelByte(888, 1);
  // Two waits, one after the data byte and one after the strobe goes on. Each takes a start read
  // plus six more, because the fifth shows exactly 50 µs and the limit must be exceeded.
  EXPECT_EQ(std::count(hardware.log.begin(), hardware.log.end(), "counter"), 2 * 7);
  EXPECT_TRUE(platform.clock.sleeps.empty());
}

TEST_F(ParallelLinkTest, PortAddressesBeyond32BitsOverflow) {
  // The status register would be at INT32_MAX + 1, and the empty log shows that the error comes
  // before any register is touched.
  EXPECT_EQ(ErrorOf([&] { module.SendParallelByte(INT32_MAX, 1); }), 6);
  EXPECT_TRUE(hardware.log.empty());
}

// ---- WaitMicroseconds ----

TEST_F(ParallelLinkTest, WaitsUpTo10000MicrosecondsSpin) {
  module.WaitMicroseconds(10000);
  EXPECT_TRUE(platform.clock.sleeps.empty());
  EXPECT_EQ(platform.clock.reads, 10002);  // the start, then until more than 10000 have passed
}

TEST_F(ParallelLinkTest, LongerWaitsSleepBeforeEveryCounterRead) {
  platform.clock.stepPerRead = 0;  // only sleeping moves the counter
  module.WaitMicroseconds(10001);
  Texts expected = {"counter"};
  // Ten sleeps of 1 ms make 10000 µs, still short of 10001, so an eleventh is needed.
  for (int i = 0; i < 11; ++i) Append(expected, {"sleep 1", "counter"});
  EXPECT_EQ(hardware.log, expected);
}

TEST_F(ParallelLinkTest, ZeroWaitEndsAtTheFirstProgress) {
  module.WaitMicroseconds(0);
  // Elapsed time must be greater than the request, so even 0 needs the start read and one later
  // read. A negative request behaves the same.
  EXPECT_EQ(platform.clock.reads, 2);
  module.WaitMicroseconds(-5);
  EXPECT_EQ(platform.clock.reads, 4);
}

TEST_F(ParallelLinkTest, ElapsedTimeUsesTheRecordedFrequency) {
  platform.clock.frequency = 999;  // the frequency OpenPort read is what counts
  module.PortState.PerfFrequency = 4;
  platform.clock.stepPerRead = 1;
  module.WaitMicroseconds(1000000);  // one second: more than 4 counts
  // At 4 counts a second the wait ends at the fifth count: one start read and five more.
  EXPECT_EQ(platform.clock.reads, 6);
}

TEST_F(ParallelLinkTest, AFrequencyOf0IsADivisionError) {
  module.PortState.PerfFrequency = 0;
  try {
    module.WaitMicroseconds(50);
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 11);
    EXPECT_EQ(error.Text(), "Division by zero");
  }
  hardware.log.clear();
  hardware.parallel->status = {0x00};
  EXPECT_EQ(ErrorOf([&] { module.SendParallelByte(888, 1); }), 11);
  EXPECT_EQ(hardware.log, (Texts{"R 889 0", "counter", "counter"}));
}

}  // namespace
}  // namespace dmx::test
