// Scenara.out.so loaded as a host loads it, sending to receivers on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/posix/key_file_settings_store.h"
#include "platform/posix_system/event_loop.h"
#include "platform/posix_system/user_interface.h"
#include "tests/support/automation_client.h"
#include "tests/support/folder_lock_holder.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kTitle = "Loopback Host";
constexpr const char* kFile = "Scenara.out";
// Generous for a loaded machine: every wait ends as soon as what it waits for has come.
constexpr int kDeadlineMs = 10000;

class NetworkPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterServer(BinDir() + "/Scenara.out.so"));
    plugin = std::make_unique<AutomationClient>("Scenara.clsOutputDriver");
    ASSERT_TRUE(plugin->Valid()) << std::hex << plugin->CreateStatus();
    posix_system::SelectUiBackend(posix_system::UiBackend::kNonInteractive);
  }

  // Each test sends to an address of its own, so tests can run side by side on port 3333.
  void UseRemoteHost(const std::string& host) {
    posix::KeyFileSettingsStore().Save(kTitle, std::string("Plugins\\") + kFile, "RemoteHost",
                                       host);
  }

  CallResult Init() { return plugin->Call("Init", {std::string(kTitle), std::string(kFile)}); }

  // The next datagram `at` gets while the event loop runs, which is where the plug-in reads
  // its socket and answers.
  static std::optional<Datagram> ReceiveWhileThePluginRuns(UdpEndpoint& at) {
    posix_system::RunEventLoopUntil([&] { return at.Waiting(); }, kDeadlineMs);
    return at.Receive(0);
  }

  TempHome home;
  std::unique_ptr<AutomationClient> plugin;
};

TEST_F(NetworkPluginTest, EveryChannelChangeSendsOneFrameToPort3333) {
  UdpEndpoint receiver("127.0.61.1", 3333);
  ASSERT_TRUE(receiver.Bound());
  UseRemoteHost("127.0.61.1");
  ASSERT_TRUE(Init().Succeeded());
  EXPECT_EQ(plugin->Call("PluginName").text, "Scenara Interface");
  EXPECT_FALSE(plugin->Call("SetChannel", {3, 33}).True());  // not yet enabled
  EXPECT_FALSE(plugin->Call("Enable").True());
  EXPECT_TRUE(plugin->Call("SetChannel", {1, 255}).True());
  EXPECT_TRUE(plugin->Call("SetChannel", {512, 7}).True());

  auto first = receiver.Receive(kDeadlineMs);
  auto second = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(first && second);
  Bytes header = {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
  ASSERT_EQ(first->bytes.size(), 521u);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), first->bytes.begin()));
  EXPECT_EQ(first->bytes[9], 255);
  EXPECT_EQ(first->bytes[11], 33);
  EXPECT_EQ(first->bytes[520], 0);
  EXPECT_EQ(second->bytes[520], 7);
  EXPECT_TRUE(receiver.NothingBeforeAMarker(kDeadlineMs));  // one datagram a call, nothing else

  EXPECT_TRUE(plugin->Call("Disable").True());
  EXPECT_FALSE(plugin->Call("SetChannel", {2, 2}).True());
  EXPECT_TRUE(receiver.NothingBeforeAMarker(kDeadlineMs));
}

TEST_F(NetworkPluginTest, PollsAreAnsweredToThePollerWhileFramesKeepTheirReceiver) {
  UdpEndpoint receiver("127.0.61.2", 3333);
  UdpEndpoint poller("127.0.61.3", 0);
  ASSERT_TRUE(receiver.Bound() && poller.Bound());
  UseRemoteHost("127.0.61.2");
  Init();
  plugin->Call("Enable");
  plugin->Call("SetChannel", {1, 1});
  auto frame = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(frame);
  const std::uint16_t pluginPort = frame->port;

  poller.SendTo("127.0.0.1", pluginPort, {'E', 'S', 'P', 'P', 1});
  auto reply = ReceiveWhileThePluginRuns(poller);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes,
            (Bytes{0x45, 0x53, 0x50, 0x52, 0,   0,   0,   0,   0,   0, 0x00, 0x02, 0, 0,
                   'P',  'u',  'l',  't',  'a', 'v', 'i', 'o', 'n', 0, 0,    0,    0, 0}));
  poller.SendTo("127.0.0.1", pluginPort, {'E', 'S', 'P', 'P', 0});
  auto ack = ReceiveWhileThePluginRuns(poller);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->bytes, (Bytes{0x45, 0x53, 0x41, 0x50, 0xFF, 0x00}));
  EXPECT_TRUE(receiver.NothingBeforeAMarker(kDeadlineMs));  // answers went to the poller only

  plugin->Call("SetChannel", {1, 2});
  auto next = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->bytes[9], 2);
  EXPECT_TRUE(poller.NothingBeforeAMarker(kDeadlineMs));
}

// Datagrams of every length up to 2000 bytes, random content: only polls get an answer.
TEST_F(NetworkPluginTest, OnlyPollsAreAnsweredWhateverArrives) {
  UdpEndpoint receiver("127.0.61.4", 3333);
  UdpEndpoint sender("127.0.61.5", 0);
  UdpEndpoint marker("127.0.61.6", 0);
  UseRemoteHost("127.0.61.4");
  Init();
  plugin->Call("Enable");
  plugin->Call("SetChannel", {1, 1});
  auto frame = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(frame);
  // The plug-in handles what reaches its socket in order: once it has answered a poll sent now,
  // it has handled everything sent before. Catching up now and then keeps its socket's buffer
  // from overflowing.
  auto catchUp = [&] {
    marker.SendTo("127.0.0.1", frame->port, {'E', 'S', 'P', 'P', 1});
    return ReceiveWhileThePluginRuns(marker).has_value();
  };

  std::mt19937 random(7);
  int polls = 0;
  int answers = 0;
  for (std::size_t length = 0; length <= 2000; ++length) {
    Bytes datagram(length);
    for (auto& b : datagram) b = static_cast<std::uint8_t>(random());
    if (length >= 4 && length % 5 == 0) {
      std::copy_n("ESPP", 4, datagram.begin());
      ++polls;
    }
    sender.SendTo("127.0.0.1", frame->port, datagram);
    if (length % 20 == 0) {
      ASSERT_TRUE(catchUp());
      while (sender.Receive(0)) ++answers;
    }
  }
  ASSERT_TRUE(catchUp());
  while (answers < polls && sender.Receive(kDeadlineMs)) ++answers;
  EXPECT_EQ(answers, polls);
  EXPECT_TRUE(sender.NothingBeforeAMarker(kDeadlineMs));  // no answer to anything else
  // The plug-in still works afterwards.
  EXPECT_TRUE(plugin->Call("SetChannel", {2, 2}).True());
  EXPECT_TRUE(receiver.Receive(kDeadlineMs));
}

struct BadHostCase {
  const char* name;
  const char* host;
  const char* receiver;  // a usable address, its own for each case
};

std::ostream& operator<<(std::ostream& out, const BadHostCase& c) {
  return out << "'" << c.host << "'";
}

class NetworkPluginBadHostTest : public NetworkPluginTest,
                                 public ::testing::WithParamInterface<BadHostCase> {};

// An address that cannot be used fails SetChannel with the problem named; the value stays.
TEST_P(NetworkPluginBadHostTest, SetChannelFailsWithHostNotFound) {
  UseRemoteHost(GetParam().host);
  Init();
  plugin->Call("Enable");
  CallResult result = plugin->Call("SetChannel", {9, 99});
  EXPECT_EQ(result.status, DISP_E_EXCEPTION);
  EXPECT_EQ(result.error, 11001);
  EXPECT_NE(result.text.find("Host not found"), std::string::npos) << result.text;
  EXPECT_EQ(result.source, "Scenara");

  // With a usable address the stored value goes out with the next frame.
  UdpEndpoint receiver(GetParam().receiver, 3333);
  ASSERT_TRUE(receiver.Bound());
  UseRemoteHost(GetParam().receiver);
  Init();
  EXPECT_TRUE(plugin->Call("SetChannel", {1, 1}).True());
  auto frame = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes[8 + 9], 99);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkPluginBadHostTest,
    ::testing::Values(BadHostCase{"Unresolvable", "no-such-host.invalid", "127.0.61.10"},
                      BadHostCase{"Empty", "", "127.0.61.11"},
                      BadHostCase{"Spaces", " 127.0.61.12 ", "127.0.61.12"},
                      BadHostCase{"InnerSpace", "127.0.61 .13", "127.0.61.13"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(NetworkPluginTest, SendingAfterTermFailsOnTheClosedSocket) {
  UseRemoteHost("127.0.61.7");
  Init();
  plugin->Call("Enable");
  plugin->Call("Term");  // closes the socket, leaves sending enabled
  CallResult result = plugin->Call("SetChannel", {1, 1});
  EXPECT_EQ(result.error, 40006);
  EXPECT_NE(result.text.find("closed"), std::string::npos) << result.text;
}

TEST_F(NetworkPluginTest, IPv6LiteralReceiver) {
  UdpEndpoint receiver("::1", 3333);
  if (!receiver.Bound()) GTEST_SKIP() << "no IPv6 loopback";
  UseRemoteHost("::1");
  Init();
  plugin->Call("Enable");
  EXPECT_TRUE(plugin->Call("SetChannel", {4, 44}).True());
  auto frame = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes[12], 44);
}

TEST_F(NetworkPluginTest, TermWritesTheRemoteHostUnderTheHostsTitle) {
  Init();
  plugin->Call("Term");
  std::ifstream file(home.Settings() / "Loopback%20Host.ini");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("[Plugins\\Scenara.out]\nRemoteHost=127.0.0.1\n"), std::string::npos)
      << text.str();
}

// While another process keeps the settings folder locked, Init reads as ever, and Term fails
// after the store's wait with the error of a file that cannot be written, saving nothing; the
// next Term saves as usual.
TEST_F(NetworkPluginTest, TermWithTheSettingsFolderKeptLockedFailsAndTheNextTermSaves) {
  UseRemoteHost("127.0.61.20");  // the settings folder exists
  const std::string title = "Locked Folder Host";
  const std::string section = std::string("Plugins\\") + kFile;
  {
    FolderLockHolder holder(home.Settings());
    ASSERT_TRUE(holder.Held());
    ASSERT_TRUE(plugin->Call("Init", {title, std::string(kFile)}).Succeeded());
    const CallResult term = plugin->Call("Term");
    EXPECT_EQ(term.error, 75);
    EXPECT_THAT(term.text,
                ::testing::EndsWith("': another process has kept its folder locked for 3 seconds"));
    EXPECT_EQ(posix::KeyFileSettingsStore().Read(title, section, "RemoteHost", "none"), "none");
  }
  EXPECT_TRUE(plugin->Call("Term").Succeeded());
  EXPECT_EQ(posix::KeyFileSettingsStore().Read(title, section, "RemoteHost", "none"), "127.0.0.1");
}

// An error quotes a text from outside as names are quoted, whatever its size: a RemoteHost of a
// megabyte whose lookup failed; and a title with a NUL shows the NUL and keeps the rest of the
// text.
TEST_F(NetworkPluginTest, ErrorsQuoteTextsFromOutsideBounded) {
  const std::string host(1'000'000, 'r');
  const std::string quoted = "'" + std::string(200, 'r') + "\xE2\x80\xA6' (1000000 characters)";
  UseRemoteHost(host);
  Init();
  plugin->Call("Enable");
  // The lookup fails, as a name of a megabyte must; until then SetChannel fails with try again.
  CallResult result;
  ASSERT_TRUE(posix_system::RunEventLoopUntil(
      [&] {
        result = plugin->Call("SetChannel", {1, 1});
        return result.text.find("Temporary") == std::string::npos;
      },
      kDeadlineMs));
  EXPECT_EQ(result.error, 11001);
  EXPECT_TRUE(result.text.starts_with("Host not found: " + quoted + " (")) << result.text;
  EXPECT_LT(result.text.size(), 400u);
  plugin->Call("Disable");
  EXPECT_EQ(plugin->Call("SetChannel", {1, 1}).text, "");  // sending disabled: no error

  ASSERT_TRUE(
      plugin->Call("Init", {std::string("AuditNul\0Desc", 13), std::string(kFile)}).Succeeded());
  const CallResult term = plugin->Call("Term");
  EXPECT_EQ(term.error, 5);
  EXPECT_EQ(term.text,
            "Invalid procedure call or argument: no settings key for application "
            "'AuditNul\\x00Desc', section 'Plugins\\Scenara.out' (the application name cannot be "
            "stored: it contains a NUL)");
}

TEST_F(NetworkPluginTest, TextArgumentsConvertAndBadOnesGetTheDispatchErrors) {
  UdpEndpoint receiver("127.0.61.8", 3333);
  UseRemoteHost("127.0.61.8");
  Init();
  plugin->Call("Enable");
  EXPECT_TRUE(plugin->Call("SetChannel", {std::string(" 5 "), std::string("200")}).True());
  auto frame = receiver.Receive(kDeadlineMs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes[13], 200);
  EXPECT_EQ(plugin->Call("SetChannel", {std::string("five"), 1}).status, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(plugin->Call("SetChannel", {1}).status, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(plugin->Call("setchannel", {1, 256}).error, 6);
  EXPECT_EQ(plugin->Call("NoSuchMember").status, DISP_E_UNKNOWNNAME);
}

TEST_F(NetworkPluginTest, SecondEnableWhileOpenShowsNothing) {
  UseRemoteHost("127.0.61.9");
  Init();
  std::FILE* transcript = std::tmpfile();
  posix_system::SetUiTranscript(transcript);
  EXPECT_FALSE(plugin->Call("Enable").True());
  EXPECT_FALSE(plugin->Call("Enable").True());
  posix_system::SetUiTranscript(nullptr);
  EXPECT_EQ(std::ftell(transcript), 0);
  std::fclose(transcript);
}

}  // namespace
}  // namespace dmx::test
