// The network plug-in's operations: results, frames, the socket and the settings.
#include <algorithm>

#include "tests/netout/net_fixture.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The nine bytes before the levels: the tag "ESDD", the constant 00 01 01 and the channel count
// 512, low byte first (00 02).
Bytes Header() {
  return {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
}

class NetDriverTest : public NetFixture {};

// Enable itself sends nothing and returns false even when it works; the first SetChannel sends the
// frame. Its size is 9 header bytes + 512 levels = 521.
TEST_F(NetDriverTest, FirstFrameAfterLoadIsHeaderAndZeros) {
  auto& driver = NewDriver();
  driver.Init("Host", "Scenara.out");
  EXPECT_FALSE(driver.Enable());
  EXPECT_TRUE(driver.SetChannel(0, 0));
  ASSERT_EQ(Socket().sent.size(), 1u);
  Bytes expected = Header();
  expected.resize(521, 0);
  EXPECT_EQ(Socket().sent[0], expected);
  EXPECT_EQ(Socket().sentTo[0], "127.0.0.1");
}

TEST_F(NetDriverTest, FrameCarriesChannelsOneTo512InOrder) {
  auto& driver = NewDriver();
  driver.Enable();
  // Each call sends a whole frame, so only the last one holds all the channels. The modulo keeps
  // the value within a byte: channel 255 gets 255, channel 256 gets 0.
  for (int channel = 1; channel <= 512; ++channel) driver.SetChannel(channel, channel % 256);
  driver.SetChannel(0, 99);  // index 0 is stored but never sent
  const Bytes& frame = Socket().sent.back();
  ASSERT_EQ(frame.size(), 521u);
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 9, Header().begin()));
  for (int channel = 1; channel <= 512; ++channel) {
    // Channel 1 is at byte 9, directly after the header, which makes the offset 8 and not 9.
    ASSERT_EQ(frame[static_cast<std::size_t>(8 + channel)], channel % 256) << channel;
  }
  EXPECT_EQ(module.UniverseBuffer[0], 99);
  EXPECT_EQ(frame[520], 512 % 256);
}

// In a case, `index` is the place in the universe where the value must land; a negative one means
// that nothing may be stored.
class NetSetChannelTest : public NetFixture, public ::testing::WithParamInterface<ChannelCase> {};

// The channel number is checked before the value; nothing is stored or sent on an error.
TEST_P(NetSetChannelTest, RangesOfChannelAndValue) {
  const ChannelCase c = GetParam();
  auto& driver = NewDriver();
  driver.Enable();
  netout::Universe expected = module.UniverseBuffer;
  bool result = false;
  EXPECT_EQ(ErrorOf([&] { result = driver.SetChannel(c.channel, c.value); }), c.error);
  if (c.index >= 0)
    expected[static_cast<std::size_t>(c.index)] = static_cast<std::uint8_t>(c.value);
  EXPECT_EQ(module.UniverseBuffer, expected);
  if (c.error == 0) {
    EXPECT_TRUE(result);
    EXPECT_EQ(Socket().sent.size(), 1u);
  } else {
    EXPECT_TRUE(Socket().sent.empty());
  }
}

// Error 9 stands for a channel outside 0 to 512, error 6 for a value outside 0 to 255. With both
// wrong the channel decides: 600 with 300 gives 9, while 0 with 300 gives 6. The INT32 limits
// check that extreme numbers are refused and not wrapped into range.
INSTANTIATE_TEST_SUITE_P(Cases, NetSetChannelTest,
                         ::testing::Values(ChannelCase{0, 7, 0, 0}, ChannelCase{1, 0, 0, 1},
                                           ChannelCase{512, 255, 0, 512}, ChannelCase{513, 0, 9},
                                           ChannelCase{-1, 0, 9}, ChannelCase{1, 256, 6},
                                           ChannelCase{1, -1, 6}, ChannelCase{600, 300, 9},
                                           ChannelCase{-1, -1, 9}, ChannelCase{0, 300, 6},
                                           ChannelCase{INT32_MIN, INT32_MAX, 9},
                                           ChannelCase{5, INT32_MIN, 6}));

// SetChannel stores the value whether or not sending is enabled, and its result tells whether a
// frame went out. Here 9 + 2 is the byte of channel 3 and 9 + 3 that of channel 4, as the levels
// start at byte 9.
TEST_F(NetDriverTest, ValuesSetWhileDisabledGoOutWithTheNextFrame) {
  auto& driver = NewDriver();
  EXPECT_FALSE(driver.SetChannel(3, 30));  // before Enable: stored, not sent
  EXPECT_TRUE(Socket().sent.empty());
  driver.Enable();
  driver.SetChannel(1, 10);
  EXPECT_EQ(Socket().sent.back()[9 + 2], 30);
  EXPECT_TRUE(driver.Disable());
  EXPECT_FALSE(driver.SetChannel(4, 40));
  // Still the one frame from before Disable: setting channel 4 sent nothing.
  EXPECT_EQ(Socket().sent.size(), 1u);
  driver.Enable();
  driver.SetChannel(1, 11);
  EXPECT_EQ(Socket().sent.back()[9 + 3], 40);
  EXPECT_EQ(Socket().sent.back()[9 + 2], 30);
}

// False is the result of success as well, so the open socket, the flag and the absence of a box
// are what tell that Enable worked.
TEST_F(NetDriverTest, EnableOpensOnlyAClosedSocketAndReturnsFalse) {
  auto& driver = NewDriver();
  EXPECT_FALSE(driver.Enable());
  EXPECT_FALSE(driver.Enable());
  EXPECT_EQ(Socket().opens, 1);
  EXPECT_TRUE(Socket().open);
  EXPECT_TRUE(module.SendEnabled);
  EXPECT_TRUE(platform.ui.boxes.empty());
}

TEST_F(NetDriverTest, DisableClosesAndReturnsTrueAlsoWhenNothingIsOpen) {
  auto& driver = NewDriver();
  EXPECT_TRUE(driver.Disable());
  driver.Enable();
  EXPECT_TRUE(driver.Disable());
  EXPECT_FALSE(Socket().open);
  EXPECT_FALSE(module.SendEnabled);
}

TEST_F(NetDriverTest, DisableFailingToCloseKeepsSendingEnabled) {
  auto& driver = NewDriver();
  driver.Enable();
  Socket().failClose = base::RuntimeError(platform::socket_error::kSocketError, "close failed");
  EXPECT_EQ(ErrorOf([&] { driver.Disable(); }), platform::socket_error::kSocketError);
  EXPECT_TRUE(module.SendEnabled);
}

// How Enable carries on after each failure: the box for every failure, the flag cleared.
struct EnableFailureCase {
  const char* name;
  // Makes reading the socket's state fail, the step before the open.
  bool failState;
  bool failOpen;
  // One box for each step that fails, so two when both do.
  std::size_t boxes;
  bool socketOpen;
};

class NetEnableFailureTest : public NetFixture,
                             public ::testing::WithParamInterface<EnableFailureCase> {};

TEST_P(NetEnableFailureTest, ShowsTheBoxAndCarriesOn) {
  const EnableFailureCase c = GetParam();
  auto& driver = NewDriver();
  if (c.failState)
    Socket().failState = base::RuntimeError(platform::socket_error::kSocketError, "state");
  if (c.failOpen)
    Socket().failOpen = base::RuntimeError(platform::socket_error::kAddressInUse, "open");
  bool result = true;
  EXPECT_EQ(ErrorOf([&] { result = driver.Enable(); }), 0);
  EXPECT_FALSE(result);
  ASSERT_EQ(platform.ui.boxes.size(), c.boxes);
  for (const auto& box : platform.ui.boxes) {
    EXPECT_EQ(box.text, "Fehler beim Öffnen der Winsock!");
    EXPECT_EQ(box.title, "Scenara Interface");
    EXPECT_EQ(box.icon, platform::MessageIcon::kCritical);
  }
  EXPECT_FALSE(module.SendEnabled);
  EXPECT_EQ(Socket().open, c.socketOpen);
  EXPECT_EQ(Socket().opens, 1);  // a failed state read still tries the open
}

// StateFailsOpenWorks ends with an open socket and sending disabled: the later success does not
// undo the effect of the earlier failure. The poll tests use this state.
INSTANTIATE_TEST_SUITE_P(Cases, NetEnableFailureTest,
                         ::testing::Values(EnableFailureCase{"OpenFails", false, true, 1, false},
                                           EnableFailureCase{"StateFailsOpenWorks", true, false, 1,
                                                             true},
                                           EnableFailureCase{"BothFail", true, true, 2, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(NetDriverTest, SocketThatCannotBeCreatedShowsTheBoxForStateAndOpen) {
  auto& driver = NewDriver();
  platform.failCreateSocket = base::RuntimeError(platform::socket_error::kNoBuffers, "no socket");
  EXPECT_FALSE(driver.Enable());
  EXPECT_EQ(platform.ui.boxes.size(), 2u);
  EXPECT_FALSE(module.SendEnabled);
}

TEST_F(NetDriverTest, SendFailureFailsTheCallAndKeepsTheValue) {
  auto& driver = NewDriver();
  driver.Enable();
  Socket().failSend =
      base::RuntimeError(platform::socket_error::kHostNotFound, "Host not found: 'nowhere'");
  EXPECT_EQ(ErrorOf([&] { driver.SetChannel(7, 70); }), platform::socket_error::kHostNotFound);
  EXPECT_EQ(module.UniverseBuffer[7], 70);
}

// The settings key is the host's title, then "Plugins\" with the file name, then "RemoteHost".
// Init passes the stored address to the socket but does not open it.
TEST_F(NetDriverTest, InitReadsRemoteHostUnderTheHostsTitleAndTheFileName) {
  platform.settings.values[{"Show Control", "Plugins\\Scenara.out", "RemoteHost"}] = "10.1.2.3";
  auto& driver = NewDriver();
  EXPECT_FALSE(driver.Init("Show Control", "Scenara.out"));
  EXPECT_EQ(Socket().remoteHost, "10.1.2.3");
  EXPECT_FALSE(Socket().open);
  EXPECT_EQ(driver.CallingAppTitle, "Show Control");
  EXPECT_EQ(driver.MyFilename, "Scenara.out");
}

// Term writes the address even if it is only the default, so the entry exists after the first
// session.
TEST_F(NetDriverTest, InitWithoutStoredValueUsesTheDefaultAndTermSavesIt) {
  auto& driver = NewDriver();
  driver.Init("Host", "net.out");
  EXPECT_EQ(Socket().remoteHost, "127.0.0.1");
  driver.Enable();
  EXPECT_FALSE(driver.Term());
  EXPECT_FALSE(Socket().open);
  EXPECT_TRUE(module.SendEnabled);  // Term leaves the flag alone
  EXPECT_EQ((platform.settings.values[{"Host", "Plugins\\net.out", "RemoteHost"}]), "127.0.0.1");
}

TEST_F(NetDriverTest, TermSavesTheRemoteHostTheSocketHasNow) {
  auto& driver = NewDriver();
  driver.Init("Host", "net.out");
  // Changed behind the driver's back: Term has to save the socket's current address and not the
  // one Init read, spaces included.
  Socket().remoteHost = " 192.168.0.9 ";
  driver.Term();
  EXPECT_EQ((platform.settings.values[{"Host", "Plugins\\net.out", "RemoteHost"}]),
            " 192.168.0.9 ");
}

TEST_F(NetDriverTest, StoreFailureFailsInitAfterKeepingTheStrings) {
  auto& driver = NewDriver();
  platform.settings.failReads = base::RuntimeError(75, "Path/File access error: cannot read");
  EXPECT_EQ(ErrorOf([&] { driver.Init("Host", "file"); }), 75);
  EXPECT_EQ(driver.CallingAppTitle, "Host");
  EXPECT_EQ(Socket().remoteHost, "127.0.0.1");
}

TEST_F(NetDriverTest, PluginNameNeedsNothing) {
  EXPECT_EQ(NewDriver().PluginName(), "Scenara Interface");
  // Asking for the name must not create the main form, and with it the socket.
  EXPECT_FALSE(module.HasFrmMain());
}

// The universe, the socket and the enabled flag belong to the module, the title and file name to
// each driver. Channel 5, set through the first driver while sending is off, therefore goes out in
// the frame that the second one sends (byte 9 + 4).
TEST_F(NetDriverTest, InstancesShareTheUniverseAndKeepTheirOwnStrings) {
  auto& first = NewDriver();
  auto& second = NewDriver();
  first.Init("A", "a.out");
  second.Init("B", "b.out");
  first.SetChannel(5, 55);
  second.Enable();
  second.SetChannel(6, 66);
  EXPECT_EQ(Socket().sent.back()[9 + 4], 55);
  EXPECT_EQ(first.CallingAppTitle, "A");
  EXPECT_EQ(second.MyFilename, "b.out");
  EXPECT_EQ(platform.sockets.size(), 1u);
}

}  // namespace
}  // namespace dmx::test
