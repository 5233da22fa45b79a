// A plug-in DLL unloaded by its host after its hidden window and timer were used: nothing of it
// may be left for the message loop to call into, and its unload must not hang.
#include <gtest/gtest.h>

#include "cardout/identity.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/wide_text.h"
#include "tests/support/win32/message_pump.h"
#include "tests/support/win32/plugin_object.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

namespace fs = std::filesystem;

TEST(PluginUnloadTest, TheMessageLoopRunsOnAfterThePluginIsUnloaded) {
  test::TemporaryFolder folder(L"unload");
  // A copy of its own, so this module is not the one the other tests keep loaded.
  const fs::path copy = folder.Path() / "Veltrano.out.dll";
  fs::copy_file(test::BinFolder() / "Veltrano.out.dll", copy);
  const std::string title = "Unloading Host " + std::to_string(GetCurrentProcessId());
  win32::RegistrySettingsStore store;
  store.Save(title, "Plugins\\Veltrano.out", "CardType", "7");  // no interface: the timer alone

  {
    test::PluginObject plugin(copy, cardout::kIdentity.classId);
    ASSERT_TRUE(plugin.Valid());
    ASSERT_TRUE(plugin.Call("Init", {title, std::string("Veltrano.out")}).Succeeded());
    ASSERT_TRUE(plugin.Call("Enable").Succeeded());
    win32::RunMessageLoopFor(100);
    // The host ends without Disable: the timer is still running when the module goes.
  }
  HMODULE module = GetModuleHandleW(copy.c_str());
  ASSERT_NE(module, nullptr);
  using CanUnloadNow = HRESULT(__stdcall*)();
  auto canUnload = reinterpret_cast<CanUnloadNow>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  // Once for the test's load: the module is gone afterwards.
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(copy.c_str()), nullptr);
  win32::RunMessageLoopFor(
      150);  // a timer or window left behind would call into unmapped code here
  RegDeleteTreeW(HKEY_CURRENT_USER,
                 (L"Software\\VB and VBA Program Settings\\" + win32::Widen(title)).c_str());
}

}  // namespace
}  // namespace dmx::test
