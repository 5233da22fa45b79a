// The network plug-in's configuration dialog: the receiver's address, applied on close.
#include <gmock/gmock.h>

#include "netout/net_dialog_logic.h"
#include "tests/netout/net_fixture.h"
#include "tests/support/form_check.h"

namespace dmx::test {
namespace {

using ::testing::IsEmpty;

class NetConfigTest : public NetFixture {
 protected:
  void Type(const std::string& text) {
    platform.ui.dialogEdits.push_back(
        [text](platform::FormControls& c) { c.SetText("txtIP", text); });
  }
};

// The window's layout is read back from the screen by the Windows dialog tests; here what the
// description itself must hold: a whole form whose text box has the first focus.
TEST_F(NetConfigTest, TheFormIsWholeAndTheAddressHasTheFirstFocus) {
  const platform::FormDescription& form = netout::NetDialogLogic::Description();
  EXPECT_THAT(FormProblems(form), IsEmpty());
  EXPECT_EQ(form.caption, "Konfiguration");
  const platform::ControlDescription& box =
      form.controls[platform::FormControls(form).Find("txtIP", -1)];
  EXPECT_EQ(box.kind, platform::ControlKind::kTextBox);
  EXPECT_EQ(box.text, "127.0.0.1");
  EXPECT_TRUE(box.initialFocus);
}

// The stored value is put in place only after the first Configure, and Init is what reads it, so
// the first dialog can show only the default. The second expectation lists a single text:
// loadedTexts holds what the latest dialog loaded, not a history.
TEST_F(NetConfigTest, ShowsTheRemoteHostReadAtInitOrTheDefaultBefore) {
  auto& driver = NewDriver();
  EXPECT_FALSE(driver.Configure());
  EXPECT_EQ(platform.ui.loadedTexts, std::vector<std::string>{"127.0.0.1"});
  platform.settings.values[{"H", "Plugins\\f", "RemoteHost"}] = "10.0.0.8";
  driver.Init("H", "f");
  driver.Configure();
  EXPECT_EQ(platform.ui.loadedTexts, std::vector<std::string>{"10.0.0.8"});
}

TEST_F(NetConfigTest, ClosingUneditedReopensTheSocketAndEnablesSending) {
  auto& driver = NewDriver();
  driver.Enable();
  driver.Disable();
  ASSERT_FALSE(module.SendEnabled);
  // Disable has already closed the socket, so the count is taken here to show that Configure
  // closes once more before it opens.
  int closes = Socket().closes;
  driver.Configure();
  EXPECT_EQ(platform.ui.dialogLog, (std::vector<std::string>{"shown Konfiguration", "closed"}));
  EXPECT_EQ(Socket().closes, closes + 1);
  EXPECT_TRUE(Socket().open);
  EXPECT_TRUE(module.SendEnabled);
  // Sending resumes although the host had disabled the plug-in.
  EXPECT_TRUE(driver.SetChannel(1, 1));
}

// The text is neither trimmed nor checked: surrounding spaces, an empty text and a host name all
// arrive at the socket as typed. No Enable is needed before SetChannel, because closing the dialog
// turns sending on.
TEST_F(NetConfigTest, TypedTextBecomesTheRemoteHostExactly) {
  for (const std::string text : {"10.0.0.5", "  10.0.0.6 ", "", "receiver.local"}) {
    auto& driver = NewDriver();
    Type(text);
    driver.Configure();
    EXPECT_EQ(Socket().remoteHost, text);
    driver.SetChannel(2, 2);
    EXPECT_EQ(Socket().sentTo.back(), text);
  }
}

// There is no Init or Term between the two dialogs, so the typed address is carried over without
// the settings.
TEST_F(NetConfigTest, SecondConfigureShowsWhatWasTyped) {
  auto& driver = NewDriver();
  Type("192.168.1.50");
  driver.Configure();
  driver.Configure();
  EXPECT_EQ(platform.ui.loadedTexts, std::vector<std::string>{"192.168.1.50"});
}

TEST_F(NetConfigTest, NewAddressIsSavedOnlyByTerm) {
  auto& driver = NewDriver();
  driver.Init("H", "f");
  Type("10.9.9.9");
  driver.Configure();
  // Asks with count, since operator[] would itself create the entry whose absence is being
  // checked.
  EXPECT_EQ(platform.settings.values.count({"H", "Plugins\\f", "RemoteHost"}), 0u);
  driver.Term();
  EXPECT_EQ((platform.settings.values[{"H", "Plugins\\f", "RemoteHost"}]), "10.9.9.9");
}

TEST_F(NetConfigTest, ReopenFailingShowsTheBoxAndKeepsTheNewHost) {
  auto& driver = NewDriver();
  Socket().failOpen = base::RuntimeError(platform::socket_error::kAddressInUse, "bind");
  Type("10.1.1.1");
  EXPECT_FALSE(driver.Configure());
  ASSERT_EQ(platform.ui.boxes.size(), 1u);
  EXPECT_EQ(platform.ui.boxes[0].text, "Fehler beim Öffnen der Winsock!");
  EXPECT_EQ(platform.ui.boxes[0].title, "Scenara Interface");
  EXPECT_EQ(platform.ui.boxes[0].icon, platform::MessageIcon::kCritical);
  EXPECT_FALSE(module.SendEnabled);
  EXPECT_EQ(Socket().remoteHost, "10.1.1.1");
  EXPECT_EQ(platform.ui.dialogLog.back(), "closed");
}

TEST_F(NetConfigTest, FailureBeforeTheHandlerFailsConfigure) {
  auto& driver = NewDriver();
  Socket().failSetRemoteHost =
      base::RuntimeError(platform::socket_error::kSocketError, "cannot set");
  EXPECT_EQ(ErrorOf([&] { driver.Configure(); }), platform::socket_error::kSocketError);
  EXPECT_TRUE(platform.ui.boxes.empty());
}

TEST_F(NetConfigTest, DialogHoldsTheDriverObjectAndTheSameDialogIsShownAgain) {
  auto& driver = NewDriver();
  driver.Configure();
  EXPECT_EQ(references, 1);
  contract::frmConfig* first = &module.FrmConfig();
  driver.Configure();
  EXPECT_EQ(&module.FrmConfig(), first);
  EXPECT_EQ(references, 1);  // the earlier reference was let go for the new one
}

TEST_F(NetConfigTest, PollsAreAnsweredWhileTheDialogIsOpen) {
  auto& driver = NewDriver();
  driver.Enable();
  platform.ui.whileDialogShown = [&](platform::FormControls&) {
    Socket().Deliver({'E', 'S', 'P', 'P', 0});
  };
  driver.Configure();
  EXPECT_EQ(Socket().replies.size(), 1u);
}

}  // namespace
}  // namespace dmx::test
