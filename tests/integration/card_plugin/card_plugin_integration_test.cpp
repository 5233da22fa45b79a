// Veltrano.out.so loaded as a host loads it, on the simulated machine: the plug-in finds the
// stand-in libraries by name in its own folder and drives the simulated interfaces. Each test
// needs a process of its own, as CTest runs them: the plug-in's module state and the libraries it
// has loaded last as long as the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "platform/posix/key_file_settings_store.h"
#include "platform/posix_system/event_loop.h"
#include "platform/posix_system/user_interface.h"
#include "sim/dmxsim.h"
#include "tests/support/automation_client.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

constexpr const char* kTitle = "Lighting Desk";
constexpr const char* kFile = "Veltrano.out";
// The period of the plug-in's timer, which sends the frames.
constexpr std::uint32_t kTickMs = 45;
// Generous for a loaded machine: every wait ends as soon as what it waits for has come.
constexpr std::uint32_t kDeadlineMs = 10000;

// Runs the event loop, where the plug-in's timer ticks, until `done` holds.
bool RunUntil(const std::function<bool()>& done) {
  return posix_system::RunEventLoopUntil(done, kDeadlineMs);
}

// Runs the event loop past the next tick the plug-in's timer would make if it were running. That
// tick is due before a timeout armed now for two periods, and the loop dispatches what is due
// in order, so "no tick came" holds whatever the machine's load.
void RunPastATick() {
  posix_system::RunEventLoopFor(2 * kTickMs);
}

class CardPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DmxSimReset();
    transcript_ = std::tmpfile();
    posix_system::SelectUiBackend(posix_system::UiBackend::kNonInteractive);
    posix_system::SetUiTranscript(transcript_);
  }
  void TearDown() override {
    plugin.reset();
    posix_system::SetUiTranscript(nullptr);
    std::fclose(transcript_);
  }

  // Registers the plug-in file at `path` and creates an instance through the class registry.
  void Load(const std::string& path = SimDir() + "/Veltrano.out.so") {
    ASSERT_TRUE(RegisterServer(path));
    plugin = std::make_unique<AutomationClient>("Veltrano.clsOutputDriver");
    ASSERT_TRUE(plugin->Valid()) << std::hex << plugin->CreateStatus();
  }

  static void Configure(int cardType, int parPort = 888, int parPortWait = 50) {
    posix::KeyFileSettingsStore store;
    const std::string section = std::string("Plugins\\") + kFile;
    store.Save(kTitle, section, "CardType", std::to_string(cardType));
    store.Save(kTitle, section, "ParPort", std::to_string(parPort));
    store.Save(kTitle, section, "ParPortWait", std::to_string(parPortWait));
  }

  CallResult Init() { return plugin->Call("Init", {std::string(kTitle), std::string(kFile)}); }

  // Message boxes the plug-in showed, by their text.
  Texts Boxes() {
    std::fflush(transcript_);
    std::rewind(transcript_);
    Texts boxes;
    char line[1024];
    const std::string prefix = "MessageBox \"Veltrano-Universaltreiber\": ";
    while (std::fgets(line, sizeof line, transcript_) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (text.starts_with(prefix)) boxes.push_back(text.substr(prefix.size()));
    }
    std::fseek(transcript_, 0, SEEK_END);
    return boxes;
  }

  static std::vector<std::uint8_t> CardLevels(std::int32_t base) {
    std::vector<std::uint8_t> levels(512);
    EXPECT_EQ(DmxSimReadCardMemory(base, 1024, levels.data(), 512), 512);
    return levels;
  }

  // A folder holding a copy of the plug-in and of the named files of the simulated machine.
  fs::path PluginFolderWith(const Texts& files) {
    fs::path folder = home.Root() / "plugin";
    fs::create_directories(folder);
    fs::copy_file(BinDir() + "/Veltrano.out.so", folder / "Veltrano.out.so");
    for (const auto& file : files) fs::copy_file(fs::path(SimDir()) / file, folder / file);
    return folder;
  }

  TempHome home;
  std::unique_ptr<AutomationClient> plugin;

 private:
  std::FILE* transcript_ = nullptr;
};

TEST_F(CardPluginTest, Isa1512AGetsItsFirmwareAndEveryFrame) {
  ASSERT_EQ(DmxSimAddIsaCard(288, DMXSIM_MODEL_1512A), 0);
  Configure(1);
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_TRUE(Init().Succeeded());
  EXPECT_EQ(plugin->Call("PluginName").text, "Veltrano Universaltreiber");
  CallResult enable = plugin->Call("Enable");
  ASSERT_TRUE(enable.Succeeded()) << enable.text;
  EXPECT_FALSE(enable.True());
  DmxSimCardState state{};
  DmxSimGetCardState(288, &state);
  EXPECT_EQ(state.image, DMXSIM_IMAGE_12);
  EXPECT_EQ(state.id, 128);

  plugin->Call("SetChannel", {1, 11});
  plugin->Call("SetChannel", {512, 22});
  ASSERT_TRUE(RunUntil([] {
    const std::vector<std::uint8_t> now = CardLevels(288);
    return now[0] == 11 && now[511] == 22;
  }));
  std::vector<std::uint8_t> levels = CardLevels(288);
  EXPECT_EQ(levels[0], 11);
  EXPECT_EQ(levels[1], 0);
  EXPECT_EQ(levels[511], 22);
  EXPECT_TRUE(Boxes().empty());

  EXPECT_TRUE(plugin->Call("Disable").True());
  DmxSimClearRecord();
  RunPastATick();
  EXPECT_EQ(DmxSimGetRecordCount(), 0);  // no ticks after Disable
}

struct IsaModelCase {
  const char* name;
  int cardType;
  std::int32_t base;
  std::int32_t model;
  std::int32_t image;
  std::int32_t id;
};

std::ostream& operator<<(std::ostream& out, const IsaModelCase& c) {
  return out << c.name;
}

class CardPluginIsaTest : public CardPluginTest,
                          public ::testing::WithParamInterface<IsaModelCase> {};

TEST_P(CardPluginIsaTest, EachModelStartsWithItsImage) {
  const IsaModelCase& c = GetParam();
  ASSERT_EQ(DmxSimAddIsaCard(c.base, c.model), 0);
  Configure(c.cardType);
  ASSERT_NO_FATAL_FAILURE(Load());
  Init();
  ASSERT_TRUE(plugin->Call("Enable").Succeeded());
  DmxSimCardState state{};
  DmxSimGetCardState(c.base, &state);
  EXPECT_EQ(state.image, c.image);
  EXPECT_EQ(state.id, c.id);
  plugin->Call("SetChannel", {100, 200});
  EXPECT_TRUE(RunUntil([&] { return CardLevels(c.base)[99] == 200; }));
  EXPECT_TRUE(Boxes().empty());
  plugin->Call("Disable");
}

INSTANTIATE_TEST_SUITE_P(
    Models, CardPluginIsaTest,
    ::testing::Values(IsaModelCase{"Lc1512B", 1, 256, DMXSIM_MODEL_1512B_LC, DMXSIM_IMAGE_12, 128},
                      IsaModelCase{"TwoStage1512B", 1, 320, DMXSIM_MODEL_1512B, DMXSIM_IMAGE_16, 1},
                      IsaModelCase{"Card1512C", 2, 352, DMXSIM_MODEL_1512C, DMXSIM_IMAGE_17, 5}),
    [](const ::testing::TestParamInfo<IsaModelCase>& param) { return param.param.name; });

TEST_F(CardPluginTest, ACardThatDoesNotHoldItsFirmwareIsNotDriven) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  ASSERT_EQ(DmxSimSetCardFaultyByte(256, 5, 0x99), 0);
  Configure(1);
  ASSERT_NO_FATAL_FAILURE(Load());
  Init();
  ASSERT_TRUE(plugin->Call("Enable").Succeeded());
  EXPECT_EQ(Boxes(), Texts{"OpenPort: Could not load OS file"});
  plugin->Call("SetChannel", {1, 50});
  DmxSimClearRecord();
  RunPastATick();
  EXPECT_EQ(DmxSimGetRecordCount(), 0);
  EXPECT_EQ(CardLevels(256)[0], 0);
}

TEST_F(CardPluginTest, NoCardIsShownToTheUser) {
  Configure(2);
  ASSERT_NO_FATAL_FAILURE(Load());
  Init();
  EXPECT_TRUE(plugin->Call("Enable").Succeeded());
  EXPECT_EQ(Boxes(), Texts{"OpenPort: No card of selected type found"});
}

TEST_F(CardPluginTest, UsbInterfaceGetsFramesAndIsStoppedByDisable) {
  DmxSimSetUsbIdentification(11);
  Configure(3);
  ASSERT_NO_FATAL_FAILURE(Load());
  Init();
  plugin->Call("SetChannel", {3, 33});  // stored before Enable, sent with every frame
  ASSERT_TRUE(plugin->Call("Enable").Succeeded());
  DmxSimUsbState usb{};
  EXPECT_TRUE(RunUntil([&] {
    DmxSimGetUsbState(&usb);
    return usb.frames >= 2;
  }));
  EXPECT_EQ(usb.started, 1);
  EXPECT_GE(usb.frames, 2);
  EXPECT_EQ(usb.lastFrameLength, 512);
  EXPECT_EQ(usb.lastFrame[2], 33);
  EXPECT_TRUE(plugin->Call("Disable").True());
  DmxSimGetUsbState(&usb);
  EXPECT_EQ(usb.started, 0);
  EXPECT_EQ(usb.closes, 2);  // before identification, and at Disable
}

TEST_F(CardPluginTest, ParallelInterfaceGetsTheOpeningAndEachChange) {
  ASSERT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_READY, 2), 0);
  Configure(6, 0x378, 5);
  ASSERT_NO_FATAL_FAILURE(Load());
  Init();
  ASSERT_TRUE(plugin->Call("Enable").Succeeded());
  plugin->Call("SetChannel", {1, 77});
  plugin->Call("SetChannel", {256, 5});
  plugin->Call("SetChannel", {300, 9});
  DmxSimParallelState parallel{};
  EXPECT_TRUE(RunUntil([&] {
    DmxSimGetParallelState(&parallel);
    return parallel.commands >= 5;
  }));
  RunPastATick();  // and nothing is sent again
  DmxSimGetParallelState(&parallel);
  EXPECT_EQ(parallel.levels[0], 77);
  EXPECT_EQ(parallel.levels[255], 5);
  ASSERT_EQ(parallel.commands, 5);
  std::string letters;
  for (std::int32_t i = 0; i < parallel.commands; ++i) {
    DmxSimParallelCommand command{};
    DmxSimGetParallelCommand(i, &command);
    letters.push_back(static_cast<char>(command.letter));
  }
  EXPECT_EQ(letters, "ICZdd");
  DmxSimParallelCommand setup{};
  DmxSimGetParallelCommand(1, &setup);
  EXPECT_EQ(setup.argumentCount, 2);
  EXPECT_EQ(setup.arguments[0], 1);
  EXPECT_EQ(setup.arguments[1], 0);
  plugin->Call("Disable");
}

// ---- Missing outside files, through a host call ----

TEST_F(CardPluginTest, AMissingLibraryFailsTheCallThatNeedsIt) {
  Configure(1);
  ASSERT_NO_FATAL_FAILURE(Load((PluginFolderWith({}) / "Veltrano.out.so").string()));
  Init();
  CallResult enable = plugin->Call("Enable");
  EXPECT_FALSE(enable.Succeeded());
  EXPECT_EQ(enable.error, 48);
  EXPECT_EQ(enable.text, "Error in loading DLL");
  EXPECT_EQ(enable.source, "Veltrano");
  EXPECT_TRUE(plugin->Call("Disable").True());
}

TEST_F(CardPluginTest, AMissingFunctionFailsTheCallThatNeedsIt) {
  fs::path folder = PluginFolderWith({});
  fs::copy_file(DMX_INCOMPLETE_USB_LIBRARY, folder / "libUSBDMXVB.so");
  Configure(3);
  ASSERT_NO_FATAL_FAILURE(Load((folder / "Veltrano.out.so").string()));
  Init();
  CallResult enable = plugin->Call("Enable");
  EXPECT_EQ(enable.error, 453);
  EXPECT_EQ(enable.text, "Can't find DLL entry point DasHardCommand in libUSBDMXVB.so");
}

TEST_F(CardPluginTest, FirmwareIsReadFromThePluginsOwnFolder) {
  ASSERT_EQ(DmxSimAddIsaCard(256, DMXSIM_MODEL_1512A), 0);
  Configure(1);
  ASSERT_NO_FATAL_FAILURE(
      Load((PluginFolderWith({"libdlportio.so"}) / "Veltrano.out.so").string()));
  Init();
  EXPECT_TRUE(plugin->Call("Enable").Succeeded());
  EXPECT_EQ(Boxes(), (Texts{"LoadCardOS: OS file 'VTHDMX12.BIN' not found!",
                            "OpenPort: Could not load OS file"}));
}

// ---- PC card and PCI, through dmxhost with the device drivers served by the interposer ----

#if !defined(DMX_SANITIZED)
struct DeviceCase {
  const char* name;
  int cardType;
  const char* config;
  Texts expected;  // record lines from the driver's open on, handles as H
};

std::ostream& operator<<(std::ostream& out, const DeviceCase& c) {
  return out << c.name;
}

// dmxhost on the simulated machine, with the device drivers served by the interposer.
class CardPluginHostTest : public CardPluginTest {
 protected:
  // Runs dmxhost on `script` with the interposer, its standard input open on /dev/null;
  // returns the machine's record.
  Texts RunHost(const std::string& config, const std::string& script) {
    const fs::path configFile = home.Root() / "machine.ini";
    const fs::path recordFile = home.Root() / "record.log";
    const fs::path scriptFile = home.Root() / "script.txt";
    std::ofstream(configFile) << config;
    std::ofstream(scriptFile) << script;
    const pid_t child = fork();
    if (child == 0) {
      setenv("LD_PRELOAD", (SimDir() + "/libdmxsim_devices.so").c_str(), 1);
      setenv("DMXSIM_CONFIG", configFile.c_str(), 1);
      setenv("DMXSIM_RECORD", recordFile.c_str(), 1);
      const std::string host = BinDir() + "/dmxhost";
      std::freopen("/dev/null", "r", stdin);
      std::freopen("/dev/null", "w", stdout);
      execl(host.c_str(), host.c_str(), "run", "Veltrano.clsOutputDriver", scriptFile.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Texts lines;
    std::ifstream record(recordFile);
    for (std::string line; std::getline(record, line);) {
      if (!line.starts_with("#")) lines.push_back(line);
    }
    return lines;
  }
};

class CardPluginDeviceTest : public CardPluginHostTest,
                             public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(CardPluginDeviceTest, DriverQueryLibraryStartFramesAndClose) {
  const DeviceCase& c = GetParam();
  ASSERT_TRUE(RegisterServer(SimDir() + "/Veltrano.out.so"));
  Configure(c.cardType);
  Texts record = RunHost(c.config,
                         "Init \"Lighting Desk\" \"Veltrano.out\"\n"
                         "SetChannel 1 99\n"
                         "SetChannel 2 98\n"
                         "Enable\n"
                         "@wait 120\n"
                         "Disable\n");
  for (std::string& line : record)
    line = std::regex_replace(line, std::regex("handle [0-9]+"), "handle H");
  ASSERT_GE(record.size(), c.expected.size());
  Texts head(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(c.expected.size() - 1));
  EXPECT_EQ(head, Texts(c.expected.begin(), c.expected.end() - 1));
  EXPECT_EQ(record.back(), c.expected.back());
  // Every line between the start and the close is a frame.
  for (std::size_t i = c.expected.size() - 1; i + 1 < record.size(); ++i) {
    EXPECT_EQ(record[i], record[c.expected.size() - 2]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, CardPluginDeviceTest,
    ::testing::Values(
        DeviceCase{"PcCard",
                   4,
                   "[pccard]\npresent=true\nrequest=succeeds\nidentified=true\naddress=0x800\n",
                   {"open /dev/dmxcard -> handle H",
                    "ioctl /dev/dmxcard handle H code 0x00000001 input 0 output 8 -> ok",
                    "DMXINIT(16, 512, 0)", "DMXDRIVE(16, 0, 1)", "DMXSEND(16, levels 99 98 ...)",
                    "close /dev/dmxcard handle H"}},
        DeviceCase{"Pci",
                   5,
                   "[pci]\npresent=true\nrequest=succeeds\nidentified=true\naddress=0x1000\n",
                   {"open /dev/dmxpci -> handle H",
                    "ioctl /dev/dmxpci handle H code 0x9C406800 input 4 output 20 -> ok",
                    "DMXINIT(24, 512, 1)", "DMXDRIVE(24, 0, 0)", "DMXDRIVE2(24, 0, 0)",
                    "DMXSEND(24, levels 99 98 ...)", "close /dev/dmxpci handle H"}},
        DeviceCase{"PciNotIdentified",
                   5,
                   "[pci]\npresent=true\nrequest=succeeds\nidentified=false\naddress=0x1000\n",
                   {"open /dev/dmxpci -> handle H",
                    "ioctl /dev/dmxpci handle H code 0x9C406800 input 4 output 20 -> ok",
                    "close /dev/dmxpci handle H"}}),
    [](const ::testing::TestParamInfo<DeviceCase>& param) { return param.param.name; });

// An opening whose address overflows fails Enable with the type still set; the handle it opened
// is closed at once, and Disable must not close DeviceHandle, which was never opened. Had it
// closed descriptor 0, the next opening would be handed 0, the lowest free descriptor.
TEST_F(CardPluginHostTest, AFailedOpeningLeavesStandardInputOpen) {
  ASSERT_TRUE(RegisterServer(SimDir() + "/Veltrano.out.so"));
  Configure(4);
  const Texts record = RunHost("[pccard]\naddress=0x7FFFF800\n",
                               "Init \"Lighting Desk\" \"Veltrano.out\"\n"
                               "Enable\n"
                               "Disable\n"
                               "Enable\n"
                               "Disable\n");
  const std::regex open("open /dev/dmxcard -> handle ([0-9]+)");
  Texts handles;
  for (const std::string& line : record) {
    std::smatch match;
    if (std::regex_match(line, match, open)) handles.push_back(match[1]);
  }
  ASSERT_EQ(handles.size(), 2u) << ::testing::PrintToString(record);
  EXPECT_NE(handles[0], "0");
  EXPECT_EQ(handles[1], handles[0]) << "descriptor 0 was closed";
  // Each opening closed its own descriptor at once.
  EXPECT_EQ(std::count(record.begin(), record.end(), "close /dev/dmxcard handle " + handles[0]), 2);
}
#endif

}  // namespace
}  // namespace dmx::test
