// What the network plug-in's errors quote of a host's texts reaches a Windows host bounded and
// whole: a RemoteHost of a megabyte is cut as names are quoted, and a title with a NUL shows it
// and keeps the rest, as a script host reads the error's description.
#include <gtest/gtest.h>

#include "netout/identity.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/wide_text.h"
#include "tests/support/win32/plugin_object.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

TEST(PluginTextsTest, ErrorsQuoteAHugeHostCutAndShowANul) {
  test::PluginObject plugin(test::BinFolder() / L"Scenara.out.dll", netout::kIdentity.classId);
  ASSERT_TRUE(plugin.Valid());
  const std::string title = "Texts Host " + std::to_string(GetCurrentProcessId());
  // A blank refuses the text at once: no lookup for a megabyte's name.
  win32::RegistrySettingsStore().Save(title, "Plugins\\Scenara.out", "RemoteHost",
                                      std::string(1'000'000, 'r') + " ");
  ASSERT_TRUE(plugin.Call("Init", {title, std::string("Scenara.out")}).Succeeded());
  plugin.Call("Enable");
  const test::CallOutcome sent = plugin.Call("SetChannel", {1, 1});
  EXPECT_EQ(sent.result.exception.RuntimeErrorNumber(), 11001);
  EXPECT_EQ(sent.text, "Host not found: '" + std::string(200, 'r') +
                           "\xE2\x80\xA6' (1000001 characters) (blank or control character)");
  plugin.Call("Disable");
  RegDeleteTreeW(HKEY_CURRENT_USER,
                 (L"Software\\VB and VBA Program Settings\\" + win32::Widen(title)).c_str());

  ASSERT_TRUE(plugin.Call("Init", {std::string("AuditNul\0Desc", 13), std::string("Scenara.out")})
                  .Succeeded());
  const test::CallOutcome term = plugin.Call("Term");
  EXPECT_EQ(term.result.exception.RuntimeErrorNumber(), 5);
  EXPECT_EQ(term.text,
            "Invalid procedure call or argument: no settings key for application "
            "'AuditNul\\x00Desc', section 'Plugins\\Scenara.out' (the application name cannot be "
            "stored: it contains a NUL)");
}

}  // namespace
}  // namespace dmx::test
