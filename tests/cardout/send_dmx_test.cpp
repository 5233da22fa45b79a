// Frame output on every tick: each interface type's frame, the guards that keep a tick away from
// an interface that is not open, and errors inside a tick.
#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

using Texts = std::vector<std::string>;

class SendDMXTest : public CardFixture {
 protected:
  // Every channel gets a level of its own.
  void FillChannels() {
    // The cast wraps at 256: channel 1 gets 4, channel 85 gets 0. As 3 is odd, a level comes back
    // only after 256 channels, so a frame shifted by one channel would not match.
    for (std::int32_t channel = 1; channel <= 512; ++channel) {
      module.StoreChannel(channel, static_cast<std::uint8_t>(channel * 3 + 1));
    }
  }
  // This skips the opening altogether, so a test must also set the address or open flag that the
  // chosen type's guard looks at, or the tick only reports.
  void Activate(std::uint8_t type) {
    module.PortState.ActiveType = type;
    Timer().running = true;
  }
};

TEST_F(SendDMXTest, Type1FrameIsWrappedInRegisterAccesses) {
  FillChannels();
  Activate(1);
  module.PortState.CardAddress = 256;
  Timer().Tick();
  // A type 1 frame starts with a write of 0 to the card's base address and ends with a read from
  // base plus 3. Type 2 has neither, as the next test shows.
  Texts expected = {"W 256 0"};
  // Channel n lives at card memory address 1023 + n, so the frame fills 1024 to 1535 in ascending
  // order.
  for (std::int32_t n = 1; n <= 512; ++n) {
    Append(expected, MemoryWrite(256, 1023 + n, static_cast<std::uint8_t>(n * 3 + 1)));
  }
  expected.push_back("R 259 255");
  EXPECT_EQ(hardware.log, expected);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SendDMXTest, Type2FrameIsTheMemoryWritesAlone) {
  FillChannels();
  Activate(2);
  module.PortState.CardAddress = 320;
  Timer().Tick();
  Texts expected;
  for (std::int32_t n = 1; n <= 512; ++n) {
    Append(expected, MemoryWrite(320, 1023 + n, static_cast<std::uint8_t>(n * 3 + 1)));
  }
  EXPECT_EQ(hardware.log, expected);
}

TEST_F(SendDMXTest, LibraryFrameCarriesThe32BitLevels) {
  FillChannels();
  for (std::uint8_t type : {std::uint8_t{4}, std::uint8_t{5}}) {
    // Without this the second type's log would also hold the first type's entry.
    hardware.log.clear();
    Activate(type);
    // The value reaches the library unchanged, sign included. The ISA guards refuse a negative
    // address, but for types 4 and 5 it counts as open.
    module.PortState.CardAddress = -3;
    Timer().Tick();
    EXPECT_EQ(hardware.log, Texts{"DMXSEND -3"});
    EXPECT_TRUE(std::equal(hardware.libraryFrame.begin(), hardware.libraryFrame.end(),
                           module.ChannelData32.begin()));
  }
}

struct GuardCase {
  const char* name;
  std::uint8_t type;
  std::int32_t cardAddress;
  bool usbOpen;
  std::int32_t parallelAddress;
  Texts messages;
};

std::ostream& operator<<(std::ostream& out, const GuardCase& c) {
  return out << c.name;
}

class SendGuardTest : public SendDMXTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(SendGuardTest, NotOpenOnlyReports) {
  const GuardCase& c = GetParam();
  hardware.parallel.emplace();
  Activate(c.type);
  module.PortState.CardAddress = c.cardAddress;
  module.PortState.UsbOpen = c.usbOpen;
  module.PortState.ParallelAddress = c.parallelAddress;
  // A changed channel gives the parallel type something to send, so the empty log is due to its
  // guard and not to a lack of changes.
  module.StoreChannel(1, 1);
  // Two ticks show that the report is repeated on each tick and that the first one does not stop
  // the timer's work.
  Timer().Tick();
  Timer().Tick();
  Texts expected = c.messages;
  Append(expected, c.messages);
  EXPECT_EQ(Messages(), expected);
  EXPECT_TRUE(hardware.log.empty());
  EXPECT_TRUE(platform.libraries.loads.empty());
}

// Each row that expects a message spoils only the field its own type depends on and leaves the
// others looking open, so a guard that checked the wrong field would let the tick through. Address
// 255 is refused while 256 is used in the frame tests. Types 0 and 7 stay silent although
// everything looks open.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendGuardTest,
    ::testing::Values(
        GuardCase{"Isa1NoAddress",
                  1,
                  0,
                  true,
                  888,
                  {"level 3: SendDMX: No 1512A, 1512B-LC or 1512B interface detected"}},
        GuardCase{"Isa1Address255",
                  1,
                  255,
                  true,
                  888,
                  {"level 3: SendDMX: No 1512A, 1512B-LC or 1512B interface detected"}},
        GuardCase{
            "Isa2NoAddress", 2, 0, true, 888, {"level 3: SendDMX: No 1512C interface detected"}},
        GuardCase{
            "Isa2Negative", 2, -256, true, 888, {"level 3: SendDMX: No 1512C interface detected"}},
        GuardCase{
            "UsbNotOpen", 3, 256, false, 888, {"level 3: SendDMX: No USB interface detected"}},
        GuardCase{
            "PcCardNoAddress", 4, 0, true, 888, {"level 3: SendDMX: No PCMCIA interface detected"}},
        GuardCase{"PciNoAddress", 5, 0, true, 888, {"level 3: SendDMX: No PCI interface detected"}},
        GuardCase{
            "ParallelNoAddress", 6, 256, true, 0, {"level 3: SendDMX: No parallel port adress"}},
        GuardCase{"NothingOpen", 0, 256, true, 888, {}},
        GuardCase{"NoSuchType", 7, 256, true, 888, {}}),
    CaseName());

// One keep-alive after every 101st frame; opening and closing leave the count alone.
TEST_F(SendDMXTest, UsbKeepAliveFollowsEvery101stFrameAcrossDisableAndEnable) {
  auto& driver = NewDriver();
  driver.Init("Host", "Veltrano.out");
  module.CardType = 3;
  driver.SetChannel(1, 42);
  driver.Enable();
  auto keepAlives = [&] {
    return std::count(hardware.log.begin(), hardware.log.end(), "USB 5 0 0");
  };
  for (int frame = 1; frame <= 60; ++frame) Timer().Tick();
  EXPECT_EQ(module.PortState.KeepAliveCount, 60);
  driver.Disable();
  driver.Enable();
  // From here the log starts at frame 61, which the counts further down rely on. KeepAliveCount
  // still stands at 60 from the first opening.
  hardware.log.clear();
  ClearLogs();
  for (int frame = 61; frame <= 100; ++frame) Timer().Tick();
  EXPECT_EQ(keepAlives(), 0);
  Timer().Tick();  // frame 101
  // The keep-alive comes after the frame of the same tick, so the frame is the last entry but one.
  EXPECT_EQ(hardware.log.back(), "USB 5 0 0");
  EXPECT_EQ(hardware.log[hardware.log.size() - 2], "USB 4 512 42");
  EXPECT_EQ(Messages().back(), "level 3: SendDMX: Keeping USB conection alive");
  EXPECT_EQ(module.PortState.KeepAliveCount, 0);
  // The count restarted from 0 at frame 101, so these 100 frames add no keep-alive and the next
  // one does.
  for (int frame = 102; frame <= 201; ++frame) Timer().Tick();
  EXPECT_EQ(keepAlives(), 1);
  Timer().Tick();  // frame 202
  EXPECT_EQ(keepAlives(), 2);
  // Frames since the log was cleared: 40 + 1 + 100 + 1 = 142. The keep-alive comes on top of a
  // frame and never replaces one.
  EXPECT_EQ(std::count(hardware.log.begin(), hardware.log.end(), "USB 4 512 42"), 142);
  EXPECT_EQ(hardware.usbFrame[0], 42);
}

TEST_F(SendDMXTest, UsbFrameIsTheWholeImage) {
  FillChannels();
  Activate(3);
  module.PortState.UsbOpen = true;
  Timer().Tick();
  // The last number is the level of channel 1, here 1 * 3 + 1 = 4.
  EXPECT_EQ(hardware.log, Texts{"USB 4 512 4"});
  EXPECT_TRUE(
      std::equal(hardware.usbFrame.begin(), hardware.usbFrame.end(), module.ChannelData.begin()));
}

// ---- Parallel link: changed channels only ----

class ChangedChannelsTest : public SendDMXTest {
 protected:
  ChangedChannelsTest() {
    hardware.parallel.emplace();
    Activate(6);
    module.PortState.ParallelAddress = 888;
    module.PortState.PerfFrequency = platform.clock.frequency;
    // A wait of 0 still takes two counter reads but ends at the first progress, which keeps the
    // many handshakes short.
    module.PortState.ParallelWait = 0;
  }
  // Runs one tick and takes the bytes written to the data register, leaving the record empty so
  // that the next call returns its own tick's bytes alone.
  std::vector<std::uint8_t> Sent() {
    Timer().Tick();
    std::vector<std::uint8_t> sent = hardware.parallel->data;
    hardware.parallel->data.clear();
    return sent;
  }
};

TEST_F(ChangedChannelsTest, EachChangeGoesOutOnceAsACommand) {
  module.StoreChannel(5, 50);
  module.StoreChannel(1, 10);
  module.StoreChannel(5, 51);  // twice between ticks: once, with its last level
  // A command is four bytes: 27, 100, the channel counted from 0 and the level. Channels go out in
  // ascending order whatever the order of storing, so channel 1 comes before channel 5.
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{27, 100, 0, 10, 27, 100, 4, 51}));
  EXPECT_FALSE(module.ChannelDirty[0]);
  EXPECT_FALSE(module.ChannelDirty[4]);
  EXPECT_TRUE(Sent().empty());  // nothing stored since
  module.StoreChannel(1, 10);   // the same level again is sent again
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{27, 100, 0, 10}));
}

TEST_F(ChangedChannelsTest, OnlyChannelsUpTo256UseTheLink) {
  module.StoreChannel(256, 7);
  module.StoreChannel(257, 8);
  module.StoreChannel(300, 9);
  // Channel 256 is sent as 255, the largest number a single byte can hold. Higher channels are
  // skipped and keep their flags.
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{27, 100, 255, 7}));
  EXPECT_TRUE(module.ChannelDirty[256]);
  EXPECT_TRUE(module.ChannelDirty[299]);
}

// Flags are cleared only here: the first tick sends everything stored under another type.
TEST_F(ChangedChannelsTest, FlagsLeftByOtherTypesGoOutAtTheFirstTick) {
  module.PortState.ActiveType = 3;
  module.PortState.UsbOpen = true;
  module.StoreChannel(2, 20);
  module.StoreChannel(3, 30);
  // This tick sends the whole image by USB and leaves the flags of channels 2 and 3 set, so the
  // link sends them again after the switch.
  Timer().Tick();
  module.PortState.ActiveType = 6;
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{27, 100, 1, 20, 27, 100, 2, 30}));
}

TEST_F(ChangedChannelsTest, AnErrorEndsTheTickWithTheChannelsSentSoFarClean) {
  module.StoreChannel(1, 1);
  module.StoreChannel(2, 2);
  module.StoreChannel(3, 3);
  int dataWrites = 0;
  hardware.onAccess = [&](const std::string& entry) {
    if (entry.starts_with("W 888 ") && ++dataWrites == 9) throw base::RuntimeError(6, "Overflow");
  };
  Timer().Tick();
  EXPECT_FALSE(module.ChannelDirty[0]);
  EXPECT_FALSE(module.ChannelDirty[1]);
  EXPECT_TRUE(module.ChannelDirty[2]);
  EXPECT_EQ(Messages().back(), "level 3: SendDMX: Error 6: Overflow");
  EXPECT_TRUE(Timer().running);
  hardware.onAccess = nullptr;
  hardware.parallel->data.clear();
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{27, 100, 2, 3}));
}

// ---- Errors inside a tick ----

TEST_F(SendDMXTest, AnErrorInsideATickIsTracedAndTheTimerKeepsRunning) {
  platform.libraries.available.erase("libdmxcrd32.so");
  Activate(5);
  module.PortState.CardAddress = 24;
  Timer().Tick();
  Timer().Tick();
  EXPECT_EQ(Messages(), (Texts{"level 3: SendDMX: Error 48: Error in loading DLL",
                               "level 3: SendDMX: Error 48: Error in loading DLL"}));
  EXPECT_TRUE(Timer().running);
  EXPECT_TRUE(platform.ui.boxes.empty());
  // Loading is tried again on each tick, so once the library is available the same timer sends its
  // frame without a new opening.
  hardware.Offer(platform.libraries);
  Timer().Tick();
  EXPECT_EQ(hardware.log, Texts{"DMXSEND 24"});
}

// ---- Ticks while an opening shows a box ----

struct ReentryCase {
  const char* name;
  std::uint8_t type;
  bool card;
  bool firmware;
  std::int32_t usbId;
  std::size_t boxes;
  // Can be less than boxes: when the card has been forgotten by the time a box shows, that tick
  // writes nothing.
  std::size_t cardFrames;  // ticks that wrote the DMX area of the card at 256
};

std::ostream& operator<<(std::ostream& out, const ReentryCase& c) {
  return out << c.name;
}

class ReentryTest : public SendDMXTest, public ::testing::WithParamInterface<ReentryCase> {};

// Whatever an earlier opening left in PortState, a tick during a box of the present opening acts
// on what this opening has set up so far: the ISA card it detected, until the failure ending
// forgets it, and no interface whose driver or identification is missing.
TEST_P(ReentryTest, TicksDuringTheBoxesOfAnOpeningSeeOnlyThatOpening) {
  const ReentryCase& c = GetParam();
  if (c.card) AddCard(256, {128, 128, 5}, c.type == 2);
  if (c.firmware) {
    AddFirmware("VTHDMX12.BIN", {1});
    AddFirmware("VTHDMX17.BIN", {1});
  }
  hardware.usbIdentification = c.usbId;
  // The leftovers look like a usable card and port on purpose. A tick that trusted them would
  // write to the log and break the comparison below.
  module.PortState.CardAddress = 256;  // left over from an earlier opening
  module.PortState.UsbOpen = false;
  module.PortState.ParallelAddress = 888;
  auto& driver = NewDriver();
  module.CardType = c.type;
  for (std::int32_t channel = 1; channel <= 512; ++channel) {
    module.StoreChannel(channel, static_cast<std::uint8_t>(channel));
  }
  std::size_t ticks = 0;
  Texts during;
  // Runs a tick inside the box and copies only the entries that tick added. The opening's own
  // register accesses are in the log too and must not be mixed in.
  platform.ui.whileBoxShown = [&](const FakeUi::Box&) {
    std::size_t before = hardware.log.size();
    Timer().Tick();
    ++ticks;
    during.insert(during.end(), hardware.log.begin() + static_cast<std::ptrdiff_t>(before),
                  hardware.log.end());
  };
  driver.Enable();
  EXPECT_EQ(ticks, c.boxes);
  Texts frame;
  if (c.type == 1) frame.push_back("W 256 0");
  for (std::int32_t i = 0; i < 512; ++i) {
    // The address goes out as low byte and high byte before the level: channel 1 at 1024 gives 0
    // and 4, channel 512 at 1535 gives 255 and 5. The level wraps like the stored one, so channel
    // 256 carries 0.
    const std::int32_t address = 1024 + i;
    frame.push_back("W 256 " + std::to_string(address & 255));
    frame.push_back("W 257 " + std::to_string(address / 256));
    frame.push_back("W 258 " + std::to_string((i + 1) & 255));
  }
  if (c.type == 1) frame.push_back("R 259 0");
  Texts expected;
  for (std::size_t k = 0; k < c.cardFrames; ++k)
    expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(during, expected);
  EXPECT_EQ(module.PortState.ActiveType, 0);
  // The failed openings of types 1 and 2 reset the address to 0. The other types do not touch it,
  // so the leftover 256 is still there.
  EXPECT_EQ(module.PortState.CardAddress, c.type > 2 ? 256 : 0);
}

// Isa2FirmwareMissing shows three boxes, but only two of its ticks write a frame. The rows without
// frames still tick once, during their single box.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReentryTest,
    ::testing::Values(ReentryCase{"Isa1NoCard", 1, false, true, 0, 1, 0},
                      ReentryCase{"Isa1FirmwareMissing", 1, true, false, 0, 2, 2},
                      ReentryCase{"Isa2FirmwareMissing", 2, true, false, 0, 3, 2},
                      ReentryCase{"Isa2WrongId", 2, true, true, 0, 1, 0},
                      ReentryCase{"UsbUnknown", 3, false, false, 9, 1, 0},
                      ReentryCase{"PcCardDriverMissing", 4, false, false, 0, 1, 0},
                      ReentryCase{"PciDriverMissing", 5, false, false, 0, 1, 0}),
    CaseName());

}  // namespace
}  // namespace dmx::test
