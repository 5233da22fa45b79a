#include <gtest/gtest.h>

#include <array>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using CardLibraryTest = SimTest;

TEST_F(CardLibraryTest, KeepsEachCallsValuesAndTheLastFrame) {
  DmxSimCallLibrary(DMXSIM_FUNCTION_DMXINIT, 8, 512, 1);
  DmxSimCallLibrary(DMXSIM_FUNCTION_DMXDRIVE, 8, 0, 0);
  DmxSimCallLibrary(DMXSIM_FUNCTION_DMXDRIVE2, 8, 0, 0);
  std::array<std::int32_t, 512> levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::int32_t>(i % 256);
  DmxSimSendLibraryFrame(8, levels.data());
  // Slot 511 held 511 % 256 = 255 in the first frame, so reading 7 back proves that the second
  // send replaced it.
  levels[511] = 7;
  DmxSimSendLibraryFrame(9, levels.data());

  DmxSimLibraryState state{};
  DmxSimGetLibraryState(&state);
  EXPECT_EQ(state.inits, 1);
  EXPECT_EQ(state.drives, 1);
  EXPECT_EQ(state.drive2s, 1);
  EXPECT_EQ(state.sends, 2);
  EXPECT_EQ((std::array{state.lastInit[0], state.lastInit[1], state.lastInit[2]}),
            (std::array{8, 512, 1}));
  EXPECT_EQ(state.lastSendAddress, 9);
  EXPECT_EQ(state.lastFrame[1], 1);
  EXPECT_EQ(state.lastFrame[511], 7);
  EXPECT_EQ(RecordLines(), (std::vector<std::string>{
                               "DMXINIT(8, 512, 1)", "DMXDRIVE(8, 0, 0)", "DMXDRIVE2(8, 0, 0)",
                               "DMXSEND(8, levels 0 1 ...)", "DMXSEND(9, levels 0 1 ...)"}));
}

}  // namespace
}  // namespace dmx::test
