// The port library with a driver of its own: the same port space while its driver is open;
// before, its query says so and every access is lost, recorded but never reaching a card.
#include <gtest/gtest.h>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using InpOutDriverTest = SimTest;

TEST_F(InpOutDriverTest, AnOpenDriverReachesThePortSpace) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  EXPECT_EQ(DmxSimInpOutDriverQuery(), 1);
  DmxSimInpOutWritePort(256, 0xFF);
  DmxSimInpOutWritePort(257, 0x03);
  DmxSimInpOutWritePort(258, 0xAA);
  EXPECT_EQ(DmxSimInpOutReadPort(258), 0xAA);
  EXPECT_EQ(RecordLines(), (std::vector<std::string>{"IsInpOutDriverOpen() -> 1",
                                                     "out 0x100 <- 0xFF", "out 0x101 <- 0x03",
                                                     "out 0x102 <- 0xAA", "in 0x102 -> 0xAA"}));
}

TEST_F(InpOutDriverTest, WhileTheDriverIsNotOpenEveryAccessIsLost) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  DmxSimSetInpOutDriverOpen(0);
  EXPECT_EQ(DmxSimInpOutDriverQuery(), 0);
  DmxSimInpOutWritePort(258, 0xAA);
  EXPECT_EQ(DmxSimInpOutReadPort(0x379), 0x00);
  EXPECT_EQ(RecordLines(),
            (std::vector<std::string>{"IsInpOutDriverOpen() -> 0",
                                      "out 0x102 <- 0xAA, lost: port driver not open",
                                      "in 0x379 -> 0x00, lost: port driver not open"}));
  DmxSimInpOutState state{};
  DmxSimGetInpOutState(&state);
  EXPECT_EQ(state.driverOpen, 0);
  EXPECT_EQ(state.queries, 1);
  EXPECT_EQ(state.lostAccesses, 2);
  DmxSimParallelState parallel{};
  DmxSimGetParallelState(&parallel);
  EXPECT_EQ(parallel.statusReads, 0);
  EXPECT_EQ(ReadCardMemory(256, 0), 0x00) << "the write reached no card";

  DmxSimReset();
  DmxSimGetInpOutState(&state);
  EXPECT_EQ(state.driverOpen, 1);
  EXPECT_EQ(state.lostAccesses, 0);
}

}  // namespace
}  // namespace dmx::test
