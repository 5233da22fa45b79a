#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using DeviceDriverTest = SimTest;

constexpr std::uint32_t kPcCardCode = 1;
constexpr std::uint32_t kPciCode = 0x9C406800u;

std::array<std::int32_t, 5> Words(const std::array<std::uint8_t, 20>& area) {
  std::array<std::int32_t, 5> words{};
  // Both arrays are 20 bytes, and copying avoids reading the byte buffer through an int pointer.
  std::memcpy(words.data(), area.data(), area.size());
  return words;
}

TEST_F(DeviceDriverTest, AbsentDriverDoesNotOpen) {
  EXPECT_EQ(DmxSimOpenDevice(DMXSIM_DEVICE_PCCARD, 7), -1);
  DmxSimDeviceState state{};
  ASSERT_EQ(DmxSimGetDeviceState(DMXSIM_DEVICE_PCCARD, &state), 0);
  EXPECT_EQ(state.failedOpens, 1);
  EXPECT_EQ(state.openHandles, 0);
  EXPECT_EQ(RecordLines(), std::vector<std::string>{"open /dev/dmxcard -> absent"});
}

TEST_F(DeviceDriverTest, AnswerFillsTheOutputAreaAsFarAsItIsDeclared) {
  ASSERT_EQ(DmxSimSetDevice(DMXSIM_DEVICE_PCI, 1, 1, 0, 0x800), 0);
  ASSERT_EQ(DmxSimOpenDevice(DMXSIM_DEVICE_PCI, 9), 0);
  const std::int32_t input = 0;
  const struct {
    std::uint32_t outputLength;
    std::array<std::int32_t, 5> words;
    std::uint32_t returned;
  } cases[] = {
      {20, {0, 0x800, -1, -1, -1}, 8}, {4, {0, -1, -1, -1, -1}, 4}, {0, {-1, -1, -1, -1, -1}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputLength);
    std::array<std::uint8_t, 20> area;
    // Bytes of 0xFF make an untouched word read as -1, so the rows show where writing stopped: an
    // output length of 4 takes the first word, leaves four at -1 and returns 4.
    area.fill(0xFF);
    // Starting at 99 shows that even a zero count is written.
    std::uint32_t returned = 99;
    ASSERT_EQ(DmxSimRequestDevice(DMXSIM_DEVICE_PCI, 9, kPciCode, &input, 4, area.data(),
                                  c.outputLength, &returned),
              0);
    EXPECT_EQ(Words(area), c.words);
    EXPECT_EQ(returned, c.returned);
  }
  DmxSimCloseDevice(DMXSIM_DEVICE_PCI, 9);
  DmxSimDeviceState state{};
  DmxSimGetDeviceState(DMXSIM_DEVICE_PCI, &state);
  EXPECT_EQ(state.opens, 1);
  EXPECT_EQ(state.requests, 3);
  EXPECT_EQ(state.closes, 1);
  EXPECT_EQ(state.openHandles, 0);
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "ioctl /dev/dmxpci handle 9 code 0x9C406800 input 4 output 20 -> ok");
  EXPECT_EQ(lines[4], "close /dev/dmxpci handle 9");
}

TEST_F(DeviceDriverTest, RequestFailsWhenConfiguredOrMisaddressed) {
  const struct {
    const char* name;
    std::int32_t succeeds;
    std::int32_t handle;
    std::uint32_t code;
    std::int32_t result;
  } cases[] = {
      {"answers", 1, 3, kPcCardCode, 0},
      {"configured to fail", 0, 3, kPcCardCode, -1},
      {"the other driver's code", 1, 3, kPciCode, -1},
      {"a handle it never opened", 1, 4, kPcCardCode, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DmxSimReset();
    ASSERT_EQ(DmxSimSetDevice(DMXSIM_DEVICE_PCCARD, 1, c.succeeds, 0x12341234, 0), 0);
    ASSERT_EQ(DmxSimOpenDevice(DMXSIM_DEVICE_PCCARD, 3), 0);
    // The area starts at zero so that a failed request can be seen to leave word 0 alone, while a
    // good one puts 0x12341234 there.
    std::array<std::uint8_t, 20> area{};
    std::uint32_t returned = 0;
    EXPECT_EQ(DmxSimRequestDevice(DMXSIM_DEVICE_PCCARD, c.handle, c.code, nullptr, 0, area.data(),
                                  8, &returned),
              c.result);
    EXPECT_EQ(Words(area)[0], c.result == 0 ? 0x12341234 : 0);
  }
  EXPECT_EQ(DmxSimSetDevice(3, 1, 1, 0, 0), -1);
  EXPECT_EQ(DmxSimOpenDevice(6, 1), -1);
}

}  // namespace
}  // namespace dmx::test
