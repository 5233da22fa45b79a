#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

class ConfigFileTest : public SimTest {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }

  std::int32_t Load(const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path_) << text;
    return DmxSimLoadConfig(path_.c_str());
  }

  // The process id keeps test processes running side by side from overwriting each other's file.
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("dmxsim-config-" + std::to_string(getpid()) + ".ini"))
                          .string();
};

TEST_F(ConfigFileTest, AppliesEveryGroup) {
  ASSERT_EQ(Load("# a machine\n"
                 "[card 0x120]\nmodel=1512B-LC\nfaulty=16:0; 17:&H3F\nid=5\n"
                 "[card 352]\nmodel=1512C\n"
                 "[parallel]\nbase=0x278\nstatus=ready\nbusy_polls=2\ncontrol=0xC5\n"
                 "[usb]\nidentification=11\n"
                 "[inpout]\ndriver_open=false\n"
                 "[pccard]\naddress=-2049\n"
                 "[pci]\nrequest=fails\nidentified=false\naddress=0x7FFFF800\n"),
            0)
      << LastError();

  DmxSimCardState card{};
  ASSERT_EQ(DmxSimGetCardState(288, &card), 0);
  EXPECT_EQ(card.model, DMXSIM_MODEL_1512B_LC);
  std::uint8_t cells[2] = {};
  DmxSimReadCardMemory(288, 16, cells, 2);
  EXPECT_EQ(cells[0], 0x00);
  EXPECT_EQ(cells[1], 0x3F);
  DmxSimReadPort(291);
  EXPECT_EQ(ReadCardMemory(288, 1017), 5);
  ASSERT_EQ(DmxSimGetCardState(352, &card), 0);
  EXPECT_EQ(card.model, DMXSIM_MODEL_1512C);

  EXPECT_EQ(DmxSimReadPort(0x279), 0x50);
  EXPECT_EQ(DmxSimReadPort(0x279), 0x50);
  EXPECT_EQ(DmxSimReadPort(0x279), 0xD0);
  EXPECT_EQ(DmxSimReadPort(0x27A), 0xC5);

  std::uint8_t zero = 0;
  EXPECT_EQ(DmxSimRunUsbCommand(1, 0, &zero), 11);

  DmxSimInpOutState inpOut{};
  DmxSimGetInpOutState(&inpOut);
  EXPECT_EQ(inpOut.driverOpen, 0);

  DmxSimDeviceState device{};
  DmxSimGetDeviceState(DMXSIM_DEVICE_PCCARD, &device);
  EXPECT_EQ(device.present, 1);
  EXPECT_EQ(device.requestSucceeds, 1);
  EXPECT_EQ(device.words[0], -2049);
  DmxSimGetDeviceState(DMXSIM_DEVICE_PCI, &device);
  EXPECT_EQ(device.present, 1);
  EXPECT_EQ(device.requestSucceeds, 0);
  EXPECT_EQ(device.words[0], 0x12341235);
  EXPECT_EQ(device.words[1], 0x7FFFF800);
}

TEST_F(ConfigFileTest, DeviceIdentificationBecomesTheAnswerWords) {
  const struct {
    const char* text;
    std::int32_t device;
    std::int32_t present;
    std::int32_t word0;
    std::int32_t word1;
  } cases[] = {
      {"[pccard]\naddress=0x800\n", DMXSIM_DEVICE_PCCARD, 1, 0x800, 0},
      {"[pccard]\nidentified=false\n", DMXSIM_DEVICE_PCCARD, 1, 0x12341234, 0},
      {"[pci]\naddress=0x800\n", DMXSIM_DEVICE_PCI, 1, 0, 0x800},
      {"[pci]\npresent=false\n", DMXSIM_DEVICE_PCI, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DmxSimReset();
    ASSERT_EQ(Load(c.text), 0) << LastError();
    DmxSimDeviceState state{};
    DmxSimGetDeviceState(c.device, &state);
    EXPECT_EQ(state.present, c.present);
    EXPECT_EQ(state.words[0], c.word0);
    EXPECT_EQ(state.words[1], c.word1);
  }
}

TEST_F(ConfigFileTest, StatusByteAndAbsentInterface) {
  ASSERT_EQ(Load("[parallel]\nstatus=0x90\n"), 0) << LastError();
  EXPECT_EQ(DmxSimReadPort(0x379), 0x90);
  // This loads over the first text without a reset, so the new status has to replace the old one.
  ASSERT_EQ(Load("[parallel]\nstatus=absent\n"), 0) << LastError();
  EXPECT_EQ(DmxSimReadPort(0x379), 0x00);
}

TEST_F(ConfigFileTest, RefusesAFaultyFileWholly) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"[cards 256]\nmodel=1512A\n", "unknown group [cards 256]"},
      {"[usb]\nidentfication=1\n", "unknown key [usb] identfication"},
      {"[card 256]\nmodel=1512D\n", "unknown model '1512D'"},
      {"[card 256]\nid=5\n", "[card 256] model is missing"},
      {"[card 384]\nmodel=1512A\n", "not at 384"},
      {"[card 0x100]\nmodel=1512A\nfaulty=16\n", "'16' is not ADDRESS:VALUE"},
      {"[card 0x100]\nmodel=1512A\nfaulty=16:256\n", "outside 0..255"},
      {"[card 0x100]\nmodel=1512A\nid=12x\n", "'12x' is not a number"},
      {"[parallel]\nstatus=sometimes\n", "'sometimes' is not a number"},
      {"[parallel]\nstatus=busy\nbusy_polls=3\n", "busy_polls goes with status=ready"},
      {"[parallel]\nbase=0x100\n[card 256]\nmodel=1512A\n", "the parallel port is at 256"},
      {"[pccard]\nrequest=maybe\n", "'maybe' is not succeeds or fails"},
      {"[pci]\nidentified=perhaps\n", "'perhaps' is not true or false"},
      {"[pci]\naddress=0x80000000\n", "outside"},
      {"not a key file\n", path_.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DmxSimReset();
    // A good group first: it must not survive the bad one.
    const std::string text = std::string("[usb]\nidentification=11\n") + c.text;
    EXPECT_EQ(Load(text), -1);
    EXPECT_THAT(LastError(), HasSubstr(c.reason));
    std::uint8_t zero = 0;
    // The USB answer would be 11 had the leading group been applied, and port 256 would not read
    // 0xFF had a card been added.
    EXPECT_EQ(DmxSimRunUsbCommand(1, 0, &zero), 0);
    EXPECT_EQ(DmxSimReadPort(256), 0xFF);
  }
  EXPECT_EQ(DmxSimLoadConfig("/nonexistent/dmxsim.ini"), -1);
}

TEST_F(ConfigFileTest, SampleFileApplies) {
  ASSERT_EQ(DmxSimLoadConfig(DMXSIM_SOURCE_DIR "/sim/sample.ini"), 0) << LastError();
  DmxSimCardState card{};
  EXPECT_EQ(DmxSimGetCardState(288, &card), 0);
}

}  // namespace
}  // namespace dmx::test
