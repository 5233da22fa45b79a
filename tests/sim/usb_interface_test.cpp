#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using UsbInterfaceTest = SimTest;

TEST_F(UsbInterfaceTest, IdentificationAnswersAsConfigured) {
  std::uint8_t zero = 0;
  // Until an identification is set, command 1 answers 0.
  EXPECT_EQ(DmxSimRunUsbCommand(1, 0, &zero), 0);
  for (std::int32_t id : {1, 11, 3, 2, -1}) {
    DmxSimSetUsbIdentification(id);
    EXPECT_EQ(DmxSimRunUsbCommand(1, 0, &zero), id);
  }
}

TEST_F(UsbInterfaceTest, KeepsTheLastFrameAndCountsEachCommand) {
  std::uint8_t zero = 0;
  std::array<std::uint8_t, 512> frame{};
  // The values wrap at 256, as 86 * 3 = 258 is stored as 2.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 3);

  DmxSimRunUsbCommand(2, 0, &zero);
  DmxSimRunUsbCommand(3, 0, &zero);
  DmxSimUsbState state{};
  DmxSimGetUsbState(&state);
  EXPECT_EQ(state.started, 1);

  DmxSimRunUsbCommand(4, 512, frame.data());
  // Changing one byte between the frames tells the second from the first, so the comparison below
  // proves that the later one is kept.
  frame[0] = 99;
  DmxSimRunUsbCommand(4, 512, frame.data());
  DmxSimRunUsbCommand(5, 0, &zero);
  DmxSimGetUsbState(&state);
  EXPECT_EQ(state.frames, 2);
  EXPECT_EQ(state.keepAlives, 1);
  EXPECT_EQ(state.lastFrameLength, 512);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), state.lastFrame));

  DmxSimRunUsbCommand(2, 0, &zero);
  DmxSimGetUsbState(&state);
  EXPECT_EQ(state.started, 0);
  EXPECT_EQ(state.closes, 2);
  // The sequence 2, 3, 4, 4, 5, 2 makes six commands, two of them closes.
  EXPECT_EQ(state.commands, 6);
}

TEST_F(UsbInterfaceTest, FrameLengthIsBoundedByTheParameterAnd512) {
  std::array<std::uint8_t, 600> buffer{};
  buffer.fill(0xAB);
  const struct {
    std::int32_t parameter;
    const std::uint8_t* buffer;
    std::int32_t length;
  } cases[] = {
      {3, buffer.data(), 3}, {600, buffer.data(), 512}, {-1, buffer.data(), 0}, {512, nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    DmxSimRunUsbCommand(4, c.parameter, c.buffer);
    DmxSimUsbState state{};
    DmxSimGetUsbState(&state);
    EXPECT_EQ(state.lastFrameLength, c.length);
    // Counting over all 512 bytes also catches leftovers: after the full frame of the second case,
    // the third must find none.
    EXPECT_EQ(std::count(state.lastFrame, state.lastFrame + 512, 0xAB), c.length);
  }
}

TEST_F(UsbInterfaceTest, RecordsCommandParameterResultAndBuffer) {
  DmxSimSetUsbIdentification(11);
  std::uint8_t byte = 0x07;
  DmxSimRunUsbCommand(1, 0, &byte);
  DmxSimRunUsbCommand(4, 512, nullptr);
  DmxSimEntry entry{};
  ASSERT_EQ(DmxSimGetRecordEntry(0, &entry), 0);
  EXPECT_EQ(entry.kind, DMXSIM_ENTRY_USB);
  EXPECT_EQ(entry.function, DMXSIM_FUNCTION_DAS_HARD_COMMAND);
  // The values hold the command, the parameter, the result and the first buffer byte, in that
  // order.
  EXPECT_EQ(entry.values[0], 1);
  EXPECT_EQ(entry.values[1], 0);
  EXPECT_EQ(entry.values[2], 11);
  EXPECT_EQ(entry.values[3], 7);
  EXPECT_EQ(RecordLines(), (std::vector<std::string>{"DasHardCommand(1, 0, buffer 0x07) -> 11",
                                                     "DasHardCommand(4, 512, no buffer) -> 0"}));
}

}  // namespace
}  // namespace dmx::test
