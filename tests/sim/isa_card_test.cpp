#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

using IsaCardTest = SimTest;

TEST_F(IsaCardTest, RegisterWindowLatchesTheAddressAndReachesThatCell) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  WriteCardMemory(256, 0x1234, 0x5A);
  WriteCardMemory(256, 0x1235, 0xA5);

  // Low byte first, then high: 0x34 and 0x12 give cell 0x1234, written as 0x5A above.
  DmxSimWritePort(256, 0x34);
  DmxSimWritePort(257, 0x12);
  EXPECT_EQ(DmxSimReadPort(256), 0x34);
  EXPECT_EQ(DmxSimReadPort(257), 0x12);
  EXPECT_EQ(DmxSimReadPort(258), 0x5A);
  EXPECT_EQ(ReadCardMemory(256, 0x1235), 0xA5);
  EXPECT_EQ(ReadCardMemory(256, 0xFFFF), 0x00);

  std::uint8_t cells[2] = {};
  EXPECT_EQ(DmxSimReadCardMemory(256, 0x1234, cells, 2), 2);
  EXPECT_EQ(cells[0], 0x5A);
  EXPECT_EQ(cells[1], 0xA5);

  DmxSimCardState state{};
  ASSERT_EQ(DmxSimGetCardState(256, &state), 0);
  // The last port access was for cell 0xFFFF, so this also shows that the direct read of 0x1234
  // left the latch alone.
  EXPECT_EQ(state.addressLatch, 0xFFFF);
}

TEST_F(IsaCardTest, OnlyDecodedPortsAnswer) {
  ASSERT_EQ(DmxSimAddIsaCard(288, DMXSIM_MODEL_1512C), 0);
  // The card at 288 owns ports 288 to 291, so 292 is the first beyond it. The final read of 0
  // shows that the stray writes did not reach its latch.
  DmxSimWritePort(255, 0x12);
  DmxSimWritePort(292, 0x12);
  EXPECT_EQ(DmxSimReadPort(255), 0xFF);
  EXPECT_EQ(DmxSimReadPort(292), 0xFF);
  EXPECT_EQ(DmxSimReadPort(0x12345678), 0xFF);
  EXPECT_EQ(DmxSimReadPort(288), 0x00);
}

TEST_F(IsaCardTest, ProbeCellReadsBackOnlyWhereACardSits) {
  ASSERT_EQ(DmxSimAddIsaCard(288, DMXSIM_MODEL_1512A), 0);
  ASSERT_EQ(DmxSimAddIsaCard(352, DMXSIM_MODEL_1512C), 0);
  const struct {
    std::uint32_t base;
    std::uint8_t readBack;
  } cases[] = {{256, 0xFF}, {288, 170}, {320, 0xFF}, {352, 170}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    // These two bytes select cell 3 * 256 + 255 = 1023. Where no card answers, the data port reads
    // 0xFF instead of the 170 just written.
    DmxSimWritePort(c.base, 255);
    DmxSimWritePort(c.base + 1, 3);
    DmxSimWritePort(c.base + 2, 170);
    EXPECT_EQ(DmxSimReadPort(c.base + 2), c.readBack);
  }
  std::uint8_t cell = 0;
  DmxSimReadCardMemory(288, 1023, &cell, 1);
  EXPECT_EQ(cell, 170);
}

// Starts the card the way its model wants: type-1 cards on a read of base+3, the 1512C on
// writing 0 there.
void Start(std::uint32_t base, std::int32_t model) {
  if (model == DMXSIM_MODEL_1512C) {
    DmxSimWritePort(base + 3, 0);
  } else {
    DmxSimReadPort(base + 3);
  }
}

TEST_F(IsaCardTest, IdentifierDependsOnModelAndImage) {
  enum Load { kNothing, kIntact, kOneByteOff, kShort };
  const struct {
    const char* name;
    std::int32_t model;
    std::int32_t image;
    Load load;
    std::int32_t id;
  } cases[] = {
      {"1512A first stage", DMXSIM_MODEL_1512A, 12, kIntact, 128},
      {"1512B-LC first stage", DMXSIM_MODEL_1512B_LC, 12, kIntact, 128},
      {"1512B first stage", DMXSIM_MODEL_1512B, 12, kIntact, 1},
      {"1512B second stage", DMXSIM_MODEL_1512B, 16, kIntact, 1},
      {"1512C image", DMXSIM_MODEL_1512C, 17, kIntact, 5},
      {"1512A second stage", DMXSIM_MODEL_1512A, 16, kIntact, DMXSIM_UNKNOWN_CARD_ID},
      {"1512B-LC 1512C image", DMXSIM_MODEL_1512B_LC, 17, kIntact, DMXSIM_UNKNOWN_CARD_ID},
      {"1512B 1512C image", DMXSIM_MODEL_1512B, 17, kIntact, DMXSIM_UNKNOWN_CARD_ID},
      {"1512C first stage", DMXSIM_MODEL_1512C, 12, kIntact, DMXSIM_UNKNOWN_CARD_ID},
      {"1512A nothing loaded", DMXSIM_MODEL_1512A, 12, kNothing, DMXSIM_UNKNOWN_CARD_ID},
      {"1512A corrupt image", DMXSIM_MODEL_1512A, 12, kOneByteOff, DMXSIM_UNKNOWN_CARD_ID},
      {"1512C short upload", DMXSIM_MODEL_1512C, 17, kShort, DMXSIM_UNKNOWN_CARD_ID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DmxSimReset();
    ASSERT_EQ(DmxSimAddIsaCard(320, c.model), 0);
    auto image = FirmwareImage(c.image);
    // Flipping one bit always changes the byte, whatever the image holds there.
    if (c.load == kOneByteOff) image[image.size() / 2] ^= 0x01;
    if (c.load == kShort) image.pop_back();
    if (c.load != kNothing) Upload(320, image);

    Start(320, c.model);
    EXPECT_EQ(ReadCardMemory(320, 1017), c.id);
    DmxSimCardState state{};
    DmxSimGetCardState(320, &state);
    EXPECT_EQ(state.starts, 1);
    EXPECT_EQ(state.id, c.id);
    // An intact image is reported by its number even when the model cannot run it: image 16 on a
    // 1512A gives state.image 16 but the unknown identifier. A damaged, short or missing image
    // gives DMXSIM_IMAGE_BAD.
    EXPECT_EQ(state.image, c.load == kIntact ? c.image : DMXSIM_IMAGE_BAD);
  }
}

TEST_F(IsaCardTest, EachModelStartsOnlyOnItsOwnControlAccess) {
  const struct {
    std::int32_t model;
    bool read;
    std::uint8_t written;
    std::int32_t starts;
  } cases[] = {
      {DMXSIM_MODEL_1512A, true, 0, 1},  {DMXSIM_MODEL_1512A, false, 0, 0},
      {DMXSIM_MODEL_1512B, true, 0, 1},  {DMXSIM_MODEL_1512C, false, 0, 1},
      {DMXSIM_MODEL_1512C, false, 1, 0}, {DMXSIM_MODEL_1512C, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "model " << c.model << (c.read ? " read" : " write ") << int{c.written});
    DmxSimReset();
    ASSERT_EQ(DmxSimAddIsaCard(256, c.model), 0);
    if (c.read) {
      DmxSimReadPort(259);
    } else {
      DmxSimWritePort(259, c.written);
    }
    DmxSimCardState state{};
    DmxSimGetCardState(256, &state);
    EXPECT_EQ(state.starts, c.starts);
    // No image is loaded here, so a real start yields the unknown identifier, while -1 means the
    // card has never started.
    EXPECT_EQ(state.id, c.starts == 0 ? -1 : DMXSIM_UNKNOWN_CARD_ID);
  }
}

TEST_F(IsaCardTest, A1512BRunsBothStagesAndKeepsTheFrameArea) {
  ASSERT_EQ(DmxSimAddIsaCard(288, DMXSIM_MODEL_1512B), 0);
  Upload(288, FirmwareImage(12));
  DmxSimReadPort(291);
  EXPECT_EQ(ReadCardMemory(288, 1017), 1);
  Upload(288, FirmwareImage(16));
  DmxSimReadPort(291);
  EXPECT_EQ(ReadCardMemory(288, 1017), 1);

  // A frame, then the read of base+3 that follows every frame.
  for (std::uint32_t i = 0; i < 512; ++i)
    WriteCardMemory(288, 1024 + i, static_cast<std::uint8_t>(i));
  // The third start. Cells 1024 to 1535 hold the frame, and the card must still find image 16 and
  // identifier 1 afterwards.
  DmxSimReadPort(291);
  std::uint8_t levels[512] = {};
  DmxSimReadCardMemory(288, 1024, levels, 512);
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[511], 255);
  DmxSimCardState state{};
  DmxSimGetCardState(288, &state);
  EXPECT_EQ(state.starts, 3);
  EXPECT_EQ(state.image, 16);
  EXPECT_EQ(ReadCardMemory(288, 1017), 1);
}

TEST_F(IsaCardTest, FaultyCellKeepsItsValueAndSpoilsWhatLiesThere) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  ASSERT_EQ(DmxSimSetCardFaultyByte(256, 16, 0x00), 0);
  const auto image = FirmwareImage(12);
  // The fault only spoils the image if the byte meant for cell 16 differs from the stuck value.
  ASSERT_NE(image[16], 0x00);

  Upload(256, image);
  EXPECT_EQ(ReadCardMemory(256, 16), 0x00);
  EXPECT_EQ(ReadCardMemory(256, 15), image[15]);
  EXPECT_EQ(ReadCardMemory(256, 17), image[17]);
  DmxSimReadPort(259);
  EXPECT_EQ(ReadCardMemory(256, 1017), DMXSIM_UNKNOWN_CARD_ID);

  // A faulty probe cell hides the card from the probe.
  ASSERT_EQ(DmxSimSetCardFaultyByte(256, 1023, 0x55), 0);
  WriteCardMemory(256, 1023, 170);
  // Port 258 still points at cell 1023 from the write above, and gives 0x55 where a probe expects
  // 170.
  EXPECT_EQ(DmxSimReadPort(258), 0x55);
}

TEST_F(IsaCardTest, IdentifierOverrideWinsOverTheImageUntilCleared) {
  ASSERT_EQ(DmxSimAddIsaCard(352, DMXSIM_MODEL_1512A), 0);
  Upload(352, FirmwareImage(12));
  ASSERT_EQ(DmxSimSetCardId(352, 5), 0);
  DmxSimReadPort(355);
  EXPECT_EQ(ReadCardMemory(352, 1017), 5);
  // -1 removes the override. The next start then judges the image again, giving 128 as in the
  // first-stage row for this model.
  ASSERT_EQ(DmxSimSetCardId(352, -1), 0);
  DmxSimReadPort(355);
  EXPECT_EQ(ReadCardMemory(352, 1017), 128);
}

TEST_F(IsaCardTest, RefusesWhatNoCardCouldBe) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  EXPECT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512C), -1);
  EXPECT_THAT(LastError(), HasSubstr("already"));
  EXPECT_EQ(DmxSimAddIsaCard(384, DMXSIM_MODEL_1512A), -1);
  EXPECT_EQ(DmxSimAddIsaCard(0x378, DMXSIM_MODEL_1512A), -1);
  EXPECT_EQ(DmxSimAddIsaCard(288, 0), -1);
  EXPECT_EQ(DmxSimAddIsaCard(288, 5), -1);
  // Both attempts to add a card at 288 were refused, so there is none to change.
  EXPECT_EQ(DmxSimSetCardFaultyByte(288, 0, 0), -1);
  EXPECT_EQ(DmxSimSetCardFaultyByte(256, 65536, 0), -1);
  EXPECT_EQ(DmxSimSetCardId(256, 256), -1);
  std::uint8_t cell = 0;
  // Two cells from 65535 would run past the last one. The buffer holds a single byte, so the
  // refusal has to come before copying.
  EXPECT_EQ(DmxSimReadCardMemory(256, 65535, &cell, 2), -1);
  EXPECT_EQ(DmxSimReadCardMemory(288, 0, &cell, 1), -1);
}

}  // namespace
}  // namespace dmx::test
