// The network plug-in's dialog through dmxhost: answered by the script, and by a person
// typing at a terminal while frames and polls go on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/key_file_settings_store.h"
#include "tests/support/automation_client.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

constexpr const char* kTitle = "Dialog Host";
constexpr int kTimeoutMs = 10000;

class HostDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterServer(BinDir() + "/Scenara.out.so")); }

  std::vector<std::string> RunScript(const std::string& script) {
    std::string path = (home.Root() / "script.txt").string();
    std::ofstream(path) << script;
    return {BinDir() + "/dmxhost", "run", "Scenara.clsOutputDriver", path};
  }

  std::string SavedRemoteHost() {
    return posix::KeyFileSettingsStore().Read(kTitle, "Plugins\\Scenara.out", "RemoteHost",
                                              "(none)");
  }

  // The level of `channel` in the next frame `receiver` gets, -1 when none comes.
  static int NextLevel(UdpEndpoint& receiver, int channel) {
    auto frame = receiver.Receive(kTimeoutMs);
    if (!frame || frame->bytes.size() != 521) return -1;
    return frame->bytes[8 + static_cast<std::size_t>(channel)];
  }

  TempHome home;
};

TEST_F(HostDialogTest, AScriptedCloseSetsTheAddressThatFramesGoToAndTermSaves) {
  UdpEndpoint receiver("127.0.0.42", 3333);
  ASSERT_TRUE(receiver.Bound());
  ChildProcess host(RunScript("Init \"Dialog Host\" \"Scenara.out\"\n"
                              "Enable\n"
                              "@dialog txtIP=\"127.0.0.42\" close\n"
                              "Configure\n"
                              "SetChannel 7 99\n"
                              "Term\n"),
                    ChildProcess::Attach::kOnePipe);
  ASSERT_TRUE(host.Started());
  ASSERT_EQ(host.Finish(kTimeoutMs), 0) << host.Out();
  EXPECT_EQ(host.Out(),
            "Init -> False\n"
            "Enable -> False\n"
            "Dialog \"Konfiguration\" shown\n"
            "Dialog \"Konfiguration\" closed\n"
            "Configure -> False\n"
            "SetChannel -> True\n"
            "Term -> False\n");
  EXPECT_EQ(NextLevel(receiver, 7), 99);
  EXPECT_EQ(SavedRemoteHost(), "127.0.0.42");
}

// The first Configure is answered by the script although a terminal is attached; the second is
// left to the person, who reads the address typed the first time, lets a poll be answered,
// types a new address and closes with Enter.
TEST_F(HostDialogTest, APersonAtTheTerminalEditsTheAddress) {
  UdpEndpoint first("127.0.0.43", 3333);
  UdpEndpoint second("127.0.0.44", 3333);
  ASSERT_TRUE(first.Bound() && second.Bound());
  ChildProcess host(RunScript("Init \"Dialog Host\" \"Scenara.out\"\n"
                              "Enable\n"
                              "@dialog txtIP=\"127.0.0.43\" close\n"
                              "Configure\n"
                              "SetChannel 1 11\n"
                              "Configure\n"
                              "SetChannel 2 22\n"
                              "Term\n"),
                    ChildProcess::Attach::kTerminal);
  ASSERT_TRUE(host.Started());

  auto frame = first.Receive(kTimeoutMs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes[9], 11);
  ASSERT_TRUE(host.WaitForOutput("Adresse des Scenara-Rechners:", kTimeoutMs)) << host.Out();
  std::size_t drawn = host.Out().find("Konfiguration\r\n=============");
  ASSERT_NE(drawn, std::string::npos) << host.Out();
  ASSERT_TRUE(host.WaitForOutput("Enter closes the window.", kTimeoutMs, drawn));
  const std::string screen = host.Out().substr(drawn);
  EXPECT_NE(screen.find(">  Adresse des Scenara-Rechners:   [127.0.0.43       ]"),
            std::string::npos)
      << screen;
  EXPECT_NE(host.Out().find("Dialog \"Konfiguration\" closed"), std::string::npos);
  std::size_t sent = host.Out().find("SetChannel -> True");
  ASSERT_NE(sent, std::string::npos);
  EXPECT_EQ(host.Out().find("Configure -> False", sent), std::string::npos)
      << "the second Configure returned without the person";

  // The plug-in answers a poll while its dialog is open (sent from the receiver's address, so
  // the answer comes back here whichever endpoint the plug-in answers to).
  first.SendTo("127.0.0.1", frame->port, {'E', 'S', 'P', 'P', 1});
  auto reply = first.Receive(kTimeoutMs);
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::string(reply->bytes.begin(), reply->bytes.begin() + 4), "ESPR");

  std::size_t typed = host.Out().size();
  host.Type(
      "\x15"
      "127.0.0.44");
  EXPECT_TRUE(host.WaitForOutput("[127.0.0.44       ]", kTimeoutMs, typed)) << host.Out();
  host.Type("\r");
  EXPECT_EQ(host.Finish(kTimeoutMs), 0) << host.Out();
  EXPECT_NE(host.Out().find("Configure -> False", typed), std::string::npos);
  EXPECT_NE(host.Out().find("Term -> False", typed), std::string::npos);

  frame = second.Receive(kTimeoutMs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes[9], 11);
  EXPECT_EQ(frame->bytes[10], 22);
  EXPECT_EQ(SavedRemoteHost(), "127.0.0.44");
}

}  // namespace
}  // namespace dmx::test
