#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using ParallelPortTest = SimTest;

constexpr std::uint32_t kBase = 0x378;

std::vector<DmxSimParallelCommand> Commands() {
  DmxSimParallelState state{};
  DmxSimGetParallelState(&state);
  std::vector<DmxSimParallelCommand> commands(static_cast<std::size_t>(state.commands));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    DmxSimGetParallelCommand(static_cast<std::int32_t>(i), &commands[i]);
  }
  return commands;
}

std::vector<std::uint8_t> TakenBytes() {
  // A null buffer of length 0 asks for the count alone. Reading does not remove bytes, so later
  // calls return the earlier ones as well.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(DmxSimGetParallelBytes(nullptr, 0)));
  DmxSimGetParallelBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

void Send(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) SendParallelByte(kBase, b);
}

TEST_F(ParallelPortTest, StatusRegisterFollowsTheConfiguredBehaviour) {
  // 0x50 and 0xD0 differ only in bit 7, which is clear while the interface is busy.
  const struct {
    const char* name;
    std::int32_t mode;  // 0: a fixed status byte
    std::int32_t busyPolls;
    std::uint8_t fixed;
    std::vector<std::uint8_t> reads;
  } cases[] = {
      {"ready", DMXSIM_PARALLEL_READY, 0, 0, {0xD0, 0xD0, 0xD0}},
      {"busy for two polls", DMXSIM_PARALLEL_READY, 2, 0, {0x50, 0x50, 0xD0, 0xD0}},
      {"busy", DMXSIM_PARALLEL_BUSY, 0, 0, {0x50, 0x50, 0x50}},
      {"absent", DMXSIM_PARALLEL_ABSENT, 0, 0, {0x00, 0x00}},
      {"fixed byte", 0, 0, 0x90, {0x90, 0x90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DmxSimReset();
    if (c.mode == 0) {
      DmxSimSetParallelStatusByte(c.fixed);
    } else {
      ASSERT_EQ(DmxSimSetParallelStatus(c.mode, c.busyPolls), 0);
    }
    std::vector<std::uint8_t> reads;
    for (std::size_t i = 0; i < c.reads.size(); ++i) reads.push_back(DmxSimReadPort(kBase + 1));
    EXPECT_EQ(reads, c.reads);
  }
  EXPECT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_FIXED, 0), -1);
}

TEST_F(ParallelPortTest, ByteIsTakenOnceAsTheStrobePulseEnds) {
  ASSERT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_READY, 0), 0);
  DmxSimWritePort(kBase, 0x41);
  EXPECT_EQ(DmxSimReadPort(kBase), 0x41);
  DmxSimWritePort(kBase + 2, 0x01);
  EXPECT_TRUE(TakenBytes().empty());
  DmxSimWritePort(kBase + 2, 0x00);
  // Bit 0 is already clear, so this write has no falling edge and must not take the byte again.
  DmxSimWritePort(kBase + 2, 0x00);
  EXPECT_EQ(TakenBytes(), std::vector<std::uint8_t>{0x41});

  // A control register found with the strobe bit set still delivers the byte, once.
  DmxSimSetParallelControl(0xC5);
  SendParallelByte(kBase, 0x42);
  // 0xC5 without bit 0 is 0xC4: the pulse ends with the strobe clear and the other control bits
  // kept.
  EXPECT_EQ(DmxSimReadPort(kBase + 2), 0xC4);
  EXPECT_EQ(TakenBytes(), (std::vector<std::uint8_t>{0x41, 0x42}));
}

TEST_F(ParallelPortTest, OnlyAConnectedInterfaceTakesBytes) {
  // Bit 0x10 is enough to count as connected: a busy status of 0x50 has it and takes both bytes, a
  // fixed 0x80 lacks it and takes none.
  const struct {
    const char* name;
    std::int32_t mode;
    std::uint8_t fixed;
    bool takes;
  } cases[] = {
      {"absent", DMXSIM_PARALLEL_ABSENT, 0, false},
      {"busy", DMXSIM_PARALLEL_BUSY, 0, true},
      {"fixed, select lines clear", 0, 0x80, false},
      {"fixed, select line set", 0, 0x10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DmxSimReset();
    if (c.mode == 0) {
      DmxSimSetParallelStatusByte(c.fixed);
    } else {
      DmxSimSetParallelStatus(c.mode, 0);
    }
    Send({27, 73});
    EXPECT_EQ(TakenBytes().size(), c.takes ? 2u : 0u);
  }
}

TEST_F(ParallelPortTest, DecoderKeepsCommandsAndLevels) {
  ASSERT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_READY, 0), 0);
  Send({0x41});                              // outside any command
  Send({27, 73, 27, 67, 1, 0, 27, 90});      // the opening sequence
  Send({27, 100, 0, 10, 27, 100, 255, 99});  // channels 1 and 256
  Send({27, 100, 0, 11});                    // channel 1 again
  // An unknown letter takes no arguments, so the 27 after 'q' opens a new command rather than
  // being swallowed.
  Send({27, 'q', 27, 27});                   // an unknown letter, then ESC as a letter

  const auto commands = Commands();
  const struct {
    char letter;
    std::uint8_t count;
    std::uint8_t a;
    std::uint8_t b;
  } expected[] = {{'I', 0, 0, 0},    {'C', 2, 1, 0},  {'Z', 0, 0, 0}, {'d', 2, 0, 10},
                  {'d', 2, 255, 99}, {'d', 2, 0, 11}, {'q', 0, 0, 0}, {27, 0, 0, 0}};
  ASSERT_EQ(commands.size(), std::size(expected));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(commands[i].letter, static_cast<std::uint8_t>(expected[i].letter));
    EXPECT_EQ(commands[i].argumentCount, expected[i].count);
    if (expected[i].count == 2) {
      EXPECT_EQ(commands[i].arguments[0], expected[i].a);
      EXPECT_EQ(commands[i].arguments[1], expected[i].b);
    }
  }
  DmxSimParallelState state{};
  DmxSimGetParallelState(&state);
  // The later 11 replaced the 10. Argument 0 maps to index 0, so channels count from 0 in the
  // bytes sent.
  EXPECT_EQ(state.levels[0], 11);
  EXPECT_EQ(state.levels[1], 0);
  EXPECT_EQ(state.levels[255], 99);
  // 1 + 8 + 8 + 4 + 4 bytes were sent, and the stray 0x41 counts though it belongs to no command.
  EXPECT_EQ(state.bytes, 25);
  EXPECT_EQ(TakenBytes().front(), 0x41);
}

TEST_F(ParallelPortTest, PortMovesWithItsBase) {
  ASSERT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_READY, 0), 0);
  ASSERT_EQ(DmxSimSetParallelBase(0x278), 0);
  EXPECT_EQ(DmxSimReadPort(0x379), 0xFF);
  EXPECT_EQ(DmxSimReadPort(0x279), 0xD0);
  EXPECT_EQ(DmxSimReadPort(0x27B), 0xFF);

  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  // The port spans three registers and the card holds 256 to 259. Base 0xFE would reach 256 and
  // 0x103 is 259, while 0x104 is the first free address after the card.
  EXPECT_EQ(DmxSimSetParallelBase(0xFE), -1);
  EXPECT_EQ(DmxSimSetParallelBase(0x103), -1);
  EXPECT_EQ(DmxSimSetParallelBase(0), -1);
  // 0xFFFE + 2 is 0x10000, beyond a 16-bit port number.
  EXPECT_EQ(DmxSimSetParallelBase(0xFFFE), -1);
  EXPECT_EQ(DmxSimSetParallelBase(0x104), 0);
}

}  // namespace
}  // namespace dmx::test
