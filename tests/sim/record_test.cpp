#include <gtest/gtest.h>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using RecordTest = SimTest;

TEST_F(RecordTest, PortAccessesInOrderAsEntriesAndLines) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  // 1023 is 0x3FF, so the low port gets 0xFF and the high port 0x03; 170 is 0xAA.
  WriteCardMemory(256, 1023, 170);
  DmxSimReadPort(258);
  DmxSimReadPort(0x378);

  EXPECT_EQ(RecordLines(),
            (std::vector<std::string>{"out 0x100 <- 0xFF", "out 0x101 <- 0x03", "out 0x102 <- 0xAA",
                                      "in 0x102 -> 0xAA", "in 0x378 -> 0x00"}));
  DmxSimEntry entry{};
  ASSERT_EQ(DmxSimGetRecordEntry(2, &entry), 0);
  EXPECT_EQ(entry.kind, DMXSIM_ENTRY_PORT_WRITE);
  EXPECT_EQ(entry.address, 258u);
  EXPECT_EQ(entry.values[0], 170);
  ASSERT_EQ(DmxSimGetRecordEntry(3, &entry), 0);
  EXPECT_EQ(entry.kind, DMXSIM_ENTRY_PORT_READ);
  // Five entries have indices 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(DmxSimGetRecordEntry(5, &entry), -1);
  EXPECT_EQ(DmxSimFormatRecordEntry(-1, nullptr, 0), -1);
}

TEST_F(RecordTest, LineIsCutToTheBufferButItsLengthIsTold) {
  DmxSimWritePort(0x100, 0xFF);
  char small[6];
  // The whole line, "out 0x100 <- 0xFF", has 17 characters; six bytes hold five of them and the
  // terminator.
  EXPECT_EQ(DmxSimFormatRecordEntry(0, small, sizeof small), 17);
  EXPECT_STREQ(small, "out 0");
}

TEST_F(RecordTest, ClearEmptiesTheRecordAndResetTheMachineToo) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  DmxSimReadPort(256);
  DmxSimClearRecord();
  EXPECT_EQ(DmxSimGetRecordCount(), 0);
  // Clearing leaves the card in place, so it still answers 0x00; after the reset below the empty
  // port reads 0xFF.
  EXPECT_EQ(DmxSimReadPort(256), 0x00);

  DmxSimReset();
  EXPECT_EQ(DmxSimGetRecordCount(), 0);
  EXPECT_EQ(DmxSimReadPort(256), 0xFF);
}

TEST_F(RecordTest, KeepsTheLatestEntriesWhenFull) {
  constexpr std::int32_t kLimit = 1 << 20;
  for (std::int32_t i = 0; i < kLimit + 3; ++i) {
    // The address doubles as a serial number: entries 0, 1 and 2 are dropped, so the oldest one
    // left has address 3.
    DmxSimWritePort(static_cast<std::uint32_t>(i), 0);
  }
  EXPECT_EQ(DmxSimGetRecordCount(), kLimit);
  EXPECT_EQ(DmxSimGetRecordDropped(), 3);
  DmxSimEntry entry{};
  DmxSimGetRecordEntry(0, &entry);
  EXPECT_EQ(entry.address, 3u);
}

}  // namespace
}  // namespace dmx::test
