// The card plug-in's operations: results, the channel store, the timer, closing and settings.
#include <cstring>

#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

class CardDriverTest : public CardFixture {};

// False is the ordinary result of Init, Enable, SetChannel and Term, and only Disable answers
// true. A test therefore can't tell success from the return value; failures surface as raised
// errors, which the other tests catch with ErrorOf.
TEST_F(CardDriverTest, ResultsOfTheOperations) {
  auto& driver = NewDriver();
  EXPECT_EQ(driver.PluginName(), "Veltrano Universaltreiber");  // before Init too
  EXPECT_FALSE(driver.Init("Host", "Veltrano.out"));
  EXPECT_FALSE(driver.Enable());
  EXPECT_FALSE(driver.SetChannel(1, 1));
  EXPECT_FALSE(driver.SetChannel(0, 1));
  EXPECT_TRUE(driver.Disable());
  EXPECT_FALSE(driver.Term());
}

class CardSetChannelTest : public CardFixture, public ::testing::WithParamInterface<ChannelCase> {};

// The value is converted before the channel number is looked at; errors store nothing.
TEST_P(CardSetChannelTest, StoresIntoAllThreeArrays) {
  const ChannelCase c = GetParam();
  auto& driver = NewDriver();
  // The expected arrays start from the contents before the call and change at c.index alone, so
  // comparing them whole also catches a write to a wrong cell.
  auto data = module.ChannelData;
  auto data32 = module.ChannelData32;
  auto dirty = module.ChannelDirty;
  // Starts as true so that the false seen later must come from SetChannel. When an error is raised
  // the assignment doesn't happen, which is why the result is checked for error 0 only.
  bool result = true;
  EXPECT_EQ(ErrorOf([&] { result = driver.SetChannel(c.channel, c.value); }), c.error);
  if (c.error == 0) {
    EXPECT_FALSE(result);
  }
  // An index of -1 means that nothing may be stored. It covers both the raised errors and the
  // channel numbers outside 1..512, which are ignored without an error.
  if (c.index >= 0) {
    auto i = static_cast<std::size_t>(c.index);
    data[i] = static_cast<std::uint8_t>(c.value);
    data32[i] = c.value;
    dirty[i] = true;
  }
  EXPECT_EQ(module.ChannelData, data);
  EXPECT_EQ(module.ChannelData32, data32);
  EXPECT_EQ(module.ChannelDirty, dirty);
}

// Channel n lands in cell n - 1, so 512 goes to 511. Channels 0, 513 and -1 with the value 10 pass
// silently, while channel 0 with 300 raises 6: this pair shows that the value is converted first.
// 255 is the largest value accepted; 256 and -1 both raise 6.
INSTANTIATE_TEST_SUITE_P(Cases, CardSetChannelTest,
                         ::testing::Values(ChannelCase{1, 0, 0, 0}, ChannelCase{512, 200, 0, 511},
                                           ChannelCase{100, 255, 0, 99}, ChannelCase{0, 10, 0, -1},
                                           ChannelCase{513, 10, 0, -1}, ChannelCase{-1, 10, 0, -1},
                                           ChannelCase{1, 256, 6, -1}, ChannelCase{1, -1, 6, -1},
                                           ChannelCase{0, 300, 6, -1},
                                           ChannelCase{INT32_MIN, INT32_MAX, 6, -1}));

// The dirty flag is cleared by hand between the two stores, so finding it set again proves that
// SetChannel marks the channel without comparing old and new values. The second store goes through
// another driver, yet reaches the same cell 6 of the module.
TEST_F(CardDriverTest, StoringTheSameValueMarksTheChannelAgainAndInstancesShareTheImage) {
  auto& first = NewDriver();
  auto& second = NewDriver();
  first.SetChannel(7, 70);
  module.ChannelDirty[6] = false;
  second.SetChannel(7, 70);
  EXPECT_TRUE(module.ChannelDirty[6]);
  EXPECT_EQ(module.ChannelData[6], 70);
  // Cell 512 lies one past the cell of channel 512 and must stay untouched.
  EXPECT_EQ(module.ChannelData[512], 0);
}

// The main form is created on first use, and Disable counts as a use: it leaves one timer with its
// period set but not started.
TEST_F(CardDriverTest, DisableBeforeEnableCreatesTheStoppedTimer) {
  auto& driver = NewDriver();
  EXPECT_FALSE(module.HasFrmMain());
  // A type that is not 0 makes the reset by Disable visible, and the empty hardware log shows that
  // closing this type touches no device.
  module.PortState.ActiveType = 9;
  EXPECT_TRUE(driver.Disable());
  ASSERT_EQ(platform.timers.size(), 1u);
  EXPECT_EQ(Timer().period, 45u);
  EXPECT_FALSE(Timer().running);
  EXPECT_EQ(module.PortState.ActiveType, 0);
  EXPECT_TRUE(hardware.log.empty());
}

// Without Init the card type is still 0. Enable traces the attempt and starts the timer, but the
// ticks then neither reach the hardware nor add messages.
TEST_F(CardDriverTest, EnableWithoutInitOpensNothingAndTheTimerRunsIdle) {
  auto& driver = NewDriver();
  driver.Enable();
  ASSERT_EQ(platform.timers.size(), 1u);
  EXPECT_TRUE(Timer().running);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"level 3: OpenPort: Trying to open interface type 0"});
  Timer().Tick();
  Timer().Tick();
  EXPECT_TRUE(hardware.log.empty());
  EXPECT_EQ(Messages().size(), 1u);
  driver.Disable();
  driver.Enable();
  EXPECT_EQ(platform.timers.size(), 1u);  // one window, one timer, for good
  // The second Enable restarts the existing timer instead of creating another, so the count of
  // starts grows while the list of timers keeps its size.
  EXPECT_EQ(Timer().starts, 2);
}

// The timer is running before the opening starts, and stays running when the opening fails.
TEST_F(CardDriverTest, AnErrorOfTheOpeningFailsEnableWithTheTimerRunning) {
  auto& driver = NewDriver();
  // With the library gone, opening type 3 raises 48, and the error leaves Enable.
  platform.libraries.available.erase("libUSBDMXVB.so");
  module.CardType = 3;
  EXPECT_EQ(ErrorOf([&] { driver.Enable(); }), 48);
  EXPECT_TRUE(Timer().running);
  EXPECT_EQ(module.PortState.ActiveType, 3);
  EXPECT_FALSE(module.PortState.UsbOpen);
  // ActiveType was set to 3 before the opening failed, so the tick takes the USB path, finds the
  // interface not open and reports that instead of sending. Disable has to work from this
  // half-open state too.
  Timer().Tick();
  EXPECT_EQ(Messages().back(), "level 3: SendDMX: No USB interface detected");
  EXPECT_TRUE(driver.Disable());
  EXPECT_FALSE(Timer().running);
  EXPECT_EQ(module.PortState.ActiveType, 0);
}

// `calls` is the complete hardware log expected after closing, and `closedHandles` lists the
// driver handles closed, in order.
struct CloseCase {
  const char* name;
  std::uint8_t activeType;
  bool usbOpen;
  std::vector<std::string> calls;
  std::vector<std::int32_t> closedHandles;
};

class CardClosePortTest : public CardFixture, public ::testing::WithParamInterface<CloseCase> {};

// The port state is filled in directly, without an opening. Handle 77 is marked open in every
// case, so whether it gets closed depends on the type alone: 4 and 5 close it, the others leave
// it.
TEST_P(CardClosePortTest, ReleasesWhatTheTypeHolds) {
  const CloseCase& c = GetParam();
  module.PortState.ActiveType = c.activeType;
  module.PortState.UsbOpen = c.usbOpen;
  module.PortState.DeviceHandle = 77;
  module.PortState.DeviceHandleOpen = true;
  module.PortState.CardAddress = 300;
  module.ClosePort();
  EXPECT_EQ(hardware.log, c.calls);
  EXPECT_EQ(platform.drivers.closes, c.closedHandles);
  EXPECT_EQ(module.PortState.ActiveType, 0);
  EXPECT_FALSE(module.PortState.UsbOpen);
  // The handle number and the card address outlive the closing. Code that reads them must not take
  // a value other than 0 as a sign that something is open.
  EXPECT_EQ(module.PortState.DeviceHandle, 77);
  EXPECT_EQ(module.PortState.CardAddress, 300);
  // Closing again releases nothing more.
  module.ClosePort();
  EXPECT_EQ(hardware.log, c.calls);
  EXPECT_EQ(platform.drivers.closes, c.closedHandles);
}

// The entry "USB 2 0 0" is command 2 with parameter 0 and a first buffer byte of 0. It is sent
// only when UsbOpen is set; type 3 by itself is not enough.
INSTANTIATE_TEST_SUITE_P(Types, CardClosePortTest,
                         ::testing::Values(CloseCase{"UsbOpen", 3, true, {"USB 2 0 0"}, {}},
                                           CloseCase{"UsbNotOpen", 3, false, {}, {}},
                                           CloseCase{"PcCard", 4, false, {}, {77}},
                                           CloseCase{"Pci", 5, false, {}, {77}},
                                           CloseCase{"Isa", 1, false, {}, {}},
                                           CloseCase{"Parallel", 6, false, {}, {}},
                                           CloseCase{"UnknownType", 7, false, {}, {}}),
                         CaseName());

// Disable closes a driver handle only while the plug-in holds it open. An opening whose address
// overflows ends with ActiveType still 4 or 5 but closes its own handle at once, leaving
// DeviceHandle at 0 (the host's standard input) or at a handle closed long ago.
enum class Step { kOpens, kOverflows, kDisable };

// `closedHandles` covers the whole run of steps, so it includes handles closed by a failed opening
// itself as well as those closed by Disable.
struct HandleCase {
  const char* name;
  std::uint8_t type;
  std::vector<Step> steps;  // each opening gets the next handle, from 0x2C on
  std::vector<std::int32_t> closedHandles;
};

// GoogleTest prints parameters through this operator, so a failure shows the name of the case
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const HandleCase& c) {
  return out << c.name;
}

class CardHandleTest : public CardFixture, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(CardHandleTest, OnlyAHandleItHoldsIsClosed) {
  const HandleCase& c = GetParam();
  const std::string driverName = c.type == 4 ? "\\\\.\\dmxcard.vxd" : "\\\\.\\dmxpci.vxd";
  std::int32_t addressValue = 0;
  // Answers every driver request with the address in the place where each type expects it: at byte
  // 0 for type 4, at byte 4 for type 5. The captures are references, so changing addressValue
  // later changes the next answer.
  platform.drivers.answer = [&](const FakeDrivers::Request&, std::span<std::uint8_t> output) {
    std::memcpy(output.data() + (c.type == 4 ? 0 : 4), &addressValue, 4);
    if (c.type == 5) std::memset(output.data(), 0, 4);  // word 0: identified
    return true;
  };
  auto& driver = NewDriver();
  module.CardType = c.type;
  std::int32_t nextHandle = 0x2C;
  for (Step step : c.steps) {
    if (step == Step::kDisable) {
      EXPECT_TRUE(driver.Disable());
      continue;
    }
    // A fresh number for each opening lets the list of closes tell which opening a handle came
    // from.
    platform.drivers.handles[driverName] = nextHandle++;
    // 0x7FFFF800 lies 0x800 below 2^31, so adding 0x800 or more to it leaves the signed 32-bit
    // range, and Enable raises 6. The small address 0x800 opens normally.
    addressValue = step == Step::kOverflows ? 0x7FFFF800 : 0x800;
    EXPECT_EQ(ErrorOf([&] { driver.Enable(); }), step == Step::kOverflows ? 6 : 0);
    EXPECT_EQ(module.PortState.ActiveType, c.type);
  }
  EXPECT_EQ(platform.drivers.closes, c.closedHandles);
}

// In PciOverflowsWhileAnEarlierHandleIsOpen the first opening holds 0x2C, the second gets 0x2D,
// overflows and closes it at once, and Disable then closes 0x2C, giving {0x2D, 0x2C}. In the cases
// named AfterAClosedOpening, Disable closes 0x2C, the overflow closes 0x2D, and the last Disable
// must add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardHandleTest,
    ::testing::Values(
        HandleCase{"PcCardOverflowsFirst", 4, {Step::kOverflows, Step::kDisable}, {0x2C}},
        HandleCase{
            "PciOverflowsFirst", 5, {Step::kOverflows, Step::kDisable, Step::kDisable}, {0x2C}},
        HandleCase{"PcCardOverflowsAfterAClosedOpening",
                   4,
                   {Step::kOpens, Step::kDisable, Step::kOverflows, Step::kDisable},
                   {0x2C, 0x2D}},
        HandleCase{"PciOverflowsAfterAClosedOpening",
                   5,
                   {Step::kOpens, Step::kDisable, Step::kOverflows, Step::kDisable},
                   {0x2C, 0x2D}},
        // The first handle is still open, and its own: Disable closes it.
        HandleCase{"PciOverflowsWhileAnEarlierHandleIsOpen",
                   5,
                   {Step::kOpens, Step::kOverflows, Step::kDisable},
                   {0x2D, 0x2C}},
        // The earlier handle is overwritten without being closed; a second Disable closes
        // nothing more.
        HandleCase{"PcCardOpensAgainWithoutDisable",
                   4,
                   {Step::kOpens, Step::kOpens, Step::kDisable, Step::kDisable},
                   {0x2D}}),
    CaseName());

TEST_F(CardDriverTest, OnlyLevelOneIsShownButEveryLevelIsTraced) {
  platform.ui.whileBoxShown = [&](const FakeUi::Box&) { EXPECT_EQ(Messages().size(), 3u); };
  module.ReportMessage(2, "two");
  module.ReportMessage(3, "three");
  module.ReportMessage(1, "one");
  module.ReportMessage(0, "zero");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"level 2: two", "level 3: three", "level 1: one",
                                                  "level 0: zero"}));
  ASSERT_EQ(platform.ui.boxes.size(), 1u);
  EXPECT_EQ(platform.ui.boxes[0].text, "one");
  EXPECT_EQ(platform.ui.boxes[0].title, "Veltrano-Universaltreiber");
  EXPECT_EQ(platform.ui.boxes[0].icon, platform::MessageIcon::kInformation);
}

// ---- Settings ----

class CardSettingsTest : public CardFixture {
 protected:
  // Settings are addressed by the host name, a section made of "Plugins\" plus the file name
  // passed to Init, and the key.
  void Store(const std::string& key, const std::string& value) {
    platform.settings.values[{"Host", "Plugins\\Veltrano.out", key}] = value;
  }
  // Looking up a missing key this way inserts an empty entry, so a test for absence has to use
  // count instead.
  std::string Stored(const std::string& key) {
    return platform.settings.values[{"Host", "Plugins\\Veltrano.out", key}];
  }
};

// With nothing stored, the reads yield 1, 888 and 50, and Term writes these back as text, even
// though they were never changed.
TEST_F(CardSettingsTest, DefaultsAreReadInOrderAndSavedBackByTerm) {
  auto& driver = NewDriver();
  driver.Init("Host", "Veltrano.out");
  EXPECT_EQ(module.CardType, 1);
  EXPECT_EQ(module.ParPort, 888);
  EXPECT_EQ(module.ParPortWait, 50);
  driver.Term();
  EXPECT_EQ(
      platform.settings.log,
      (std::vector<std::string>{"read CardType", "read ParPort", "read ParPortWait",
                                "save CardType=1", "save ParPort=888", "save ParPortWait=50"}));
  EXPECT_EQ(Stored("ParPort"), "888");
}

// `reads` counts the settings accesses logged by Init, including the one whose conversion fails.
struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> stored;
  std::int32_t error;
  int cardType, parPort, parPortWait;  // after Init, from 9 / 99 / 999
  std::size_t reads;
};

class CardSettingsCaseTest : public CardSettingsTest,
                             public ::testing::WithParamInterface<SettingsCase> {};

// A failing key keeps its value and ends the reading; earlier keys are already assigned.
TEST_P(CardSettingsCaseTest, ConvertsAndStopsAtTheFirstFailure) {
  const SettingsCase& c = GetParam();
  for (const auto& [key, value] : c.stored) Store(key, value);
  // The starting values differ from the defaults 1, 888 and 50, so a field that was not assigned
  // can be recognised. With ParPort "abc", CardType becomes 1, the second read raises 13, and 99
  // and 999 remain.
  module.CardType = 9;
  module.ParPort = 99;
  module.ParPortWait = 999;
  auto& driver = NewDriver();
  EXPECT_EQ(ErrorOf([&] { driver.Init("Host", "Veltrano.out"); }), c.error);
  EXPECT_EQ(module.CardType, c.cardType);
  EXPECT_EQ(module.ParPort, c.parPort);
  EXPECT_EQ(module.ParPortWait, c.parPortWait);
  EXPECT_EQ(platform.settings.log.size(), c.reads);
}

// CardType must fit a byte, so 300 and -1 raise 6, but 7 passes because no check against the known
// types follows. ParPort takes a sign and hexadecimal text: &H3BC is 3*256 + 11*16 + 12 = 956.
// 2147483648 is one above the 32-bit maximum and raises 6. A stored empty text raises 13; the
// default applies only when the key is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardSettingsCaseTest,
    ::testing::Values(
        SettingsCase{"Stored",
                     {{"CardType", "6"}, {"ParPort", "956"}, {"ParPortWait", "10"}},
                     0,
                     6,
                     956,
                     10,
                     3},
        SettingsCase{"CardTypeOutOfRangeIsAccepted", {{"CardType", "7"}}, 0, 7, 888, 50, 3},
        SettingsCase{"CardType300", {{"CardType", "300"}}, 6, 9, 99, 999, 1},
        SettingsCase{"CardTypeNegative", {{"CardType", "-1"}}, 6, 9, 99, 999, 1},
        SettingsCase{"ParPortLetters", {{"ParPort", "abc"}}, 13, 1, 99, 999, 2},
        SettingsCase{"ParPortNegative", {{"ParPort", "-5"}}, 0, 1, -5, 50, 3},
        SettingsCase{"ParPortHexLiteral", {{"ParPort", "&H3BC"}}, 0, 1, 956, 50, 3},
        SettingsCase{"ParPortWaitTooLarge", {{"ParPortWait", "2147483648"}}, 6, 1, 888, 999, 3},
        SettingsCase{"ParPortWaitEmpty", {{"ParPortWait", ""}}, 13, 1, 888, 999, 3}),
    CaseName());

TEST_F(CardSettingsTest, NegativeParPortIsSavedBackAsWritten) {
  Store("ParPort", "-5");
  auto& driver = NewDriver();
  driver.Init("Host", "Veltrano.out");
  driver.Term();
  EXPECT_EQ(Stored("ParPort"), "-5");
}

// The values belong to the module and are shared, while the address to save under belongs to each
// driver. The CardType set here goes to the address of `second`, and that of `first` stays absent
// because its Term was not called.
TEST_F(CardSettingsTest, TermSavesUnderTheAddressOfItsOwnInit) {
  auto& first = NewDriver();
  auto& second = NewDriver();
  first.Init("Host", "Veltrano.out");
  second.Init("Other Host", "cards\\Veltrano.out.so");
  module.CardType = 4;
  second.Term();
  EXPECT_EQ(
      (platform.settings.values[{"Other Host", "Plugins\\cards\\Veltrano.out.so", "CardType"}]),
      "4");
  EXPECT_EQ(platform.settings.values.count({"Host", "Plugins\\Veltrano.out", "CardType"}), 0u);
}

TEST_F(CardSettingsTest, AStoreFailureEndsTermAtThatKey) {
  auto& driver = NewDriver();
  driver.Init("Host", "Veltrano.out");
  platform.settings.failSaves = base::RuntimeError(75, "Path/File access error");
  EXPECT_EQ(ErrorOf([&] { driver.Term(); }), 75);
  EXPECT_EQ(platform.settings.log.back(), "save CardType=1");
}

}  // namespace
}  // namespace dmx::test
