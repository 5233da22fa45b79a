// The per-user class registry: keys with values, case-insensitive paths, and what
// self-registration records and removes again.
#include "platform/posix_system/registry_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/guid_text.h"
#include "base/runtime_error.h"
#include "contract/in_process_server.h"
#include "contract/registration.h"
#include "platform/class_registry.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

using posix_system::RegistryValue;

class RegistryFileTest : public ::testing::Test {
 protected:
  // An ASSERT in a helper returns from the helper alone; the test records the failure and goes on.
  static void Set(const std::string& key, const std::string& name, const std::string& value) {
    ASSERT_EQ(DmxRegistrySetValue(key.c_str(), name.c_str(), value.c_str()), 0)
        << DmxLastErrorText();
  }

  // Put together from the temporary folder and not taken from posix::RegistryPath, so the first
  // test can check that function against it.
  std::filesystem::path RegistryFile() const { return folder.Data() / "registry.ini"; }

  // GoogleTest builds a new fixture object for each test, so no test sees the keys another one
  // set.
  TempHome folder;
};

TEST_F(RegistryFileTest, KeyPathsMatchWithoutRegardToCase) {
  EXPECT_EQ(posix_system::RegistryPath(), RegistryFile().string());
  Set("CLSID\\{ABCDEF01-0000-0000-0000-000000000000}", "", "first");
  Set("clsid\\{abcdef01-0000-0000-0000-000000000000}", "", "second");
  Set("Clsid\\{AbCdEf01-0000-0000-0000-000000000000}", "ThreadingModel", "Apartment");
  EXPECT_EQ(RegistryValue("CLSID\\{abcdef01-0000-0000-0000-000000000000}", ""), "second");
  EXPECT_EQ(RegistryValue("clsid\\{ABCDEF01-0000-0000-0000-000000000000}", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(RegistryValue("CLSID\\{ABCDEF01-0000-0000-0000-000000000000}", "Other"), std::nullopt);
  EXPECT_EQ(RegistryValue("CLSID\\{ABCDEF02-0000-0000-0000-000000000000}", ""), std::nullopt);

  // One key, one group, under the spelling it was created with.
  const std::string file = TempHome::Contents(RegistryFile());
  EXPECT_EQ(std::count(file.begin(), file.end(), '['), 1) << file;
  EXPECT_TRUE(file.starts_with("[CLSID\\{ABCDEF01-")) << file;
}

TEST_F(RegistryFileTest, DeletingAKeyRemovesItsSubkeysAndNothingElse) {
  Set("CLSID", "", "root");
  Set("CLSID\\{A}", "", "a");
  Set("CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment");
  // No value is set for Deeper itself, so the deletion has to reach Still without finding a group
  // for the level between.
  Set("CLSID\\{A}\\Deeper\\Still", "", "deep");
  // This sibling and the key below, which has the deleted path as its tail, must both survive, as
  // must the parent CLSID.
  Set("CLSID\\{AB}", "", "neighbour with the same start");
  Set("Other\\CLSID\\{A}", "", "same tail elsewhere");
  ASSERT_EQ(DmxRegistryDeleteKey("clsid\\{a}"), 0) << DmxLastErrorText();

  EXPECT_EQ(RegistryValue("CLSID\\{A}", ""), std::nullopt);
  EXPECT_EQ(RegistryValue("CLSID\\{A}\\InprocServer32", "ThreadingModel"), std::nullopt);
  EXPECT_EQ(RegistryValue("CLSID\\{A}\\Deeper\\Still", ""), std::nullopt);
  EXPECT_EQ(RegistryValue("CLSID", ""), "root");
  EXPECT_EQ(RegistryValue("CLSID\\{AB}", ""), "neighbour with the same start");
  EXPECT_EQ(RegistryValue("Other\\CLSID\\{A}", ""), "same tail elsewhere");
  // Deleting a key that does not exist counts as success.
  EXPECT_EQ(DmxRegistryDeleteKey("CLSID\\{never there}"), 0);
}

TEST_F(RegistryFileTest, AnyKeyTextAndValueTextRoundTrip) {
  // Brackets, percent signs and a line break would upset a file of bracketed group lines if they
  // were written as they are.
  const std::string key = "Odd\\[x]%41\nline\\%5B";
  const std::string value = "  C:\\Program Files\\x [1]\nsecond line";
  Set(key, "", value);
  // Apart from case, this key differs from the first in its last part alone: '[' against the
  // literal text %5B, which is the percent-encoded form of '['. A store that escaped '[' but left
  // '%' as it is would merge the two.
  Set("Odd\\[X]%41\nLINE\\[", "", "different key");
  EXPECT_EQ(RegistryValue(key, ""), value);
  EXPECT_EQ(RegistryValue("Odd\\[X]%41\nLINE\\[", ""), "different key");
}

TEST_F(RegistryFileTest, FailuresAreReportedAndTheFileIsLeftAlone) {
  EXPECT_EQ(DmxRegistrySetValue("", "", "x"), -1);
  EXPECT_EQ(DmxRegistrySetValue("CLSID\\{A}", "bad=name", "x"), -1);
  EXPECT_STRNE(DmxLastErrorText(), "");

  const std::string broken = "[CLSID\\{A}\n@=x\n";
  TempHome::Write(RegistryFile(), broken);
  EXPECT_EQ(DmxRegistrySetValue("CLSID\\{B}", "", "y"), -1);
  EXPECT_NE(std::string(DmxLastErrorText()).find(RegistryFile().string()), std::string::npos)
      << DmxLastErrorText();
  EXPECT_EQ(DmxRegistryDeleteKey("CLSID\\{A}"), -1);
  EXPECT_THROW(RegistryValue("CLSID\\{A}", ""), base::RuntimeError);
  EXPECT_EQ(TempHome::Contents(RegistryFile()), broken);
}

constexpr contract::ServerIdentity kIdentity{
    .classId = {0x0BADF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}},
    .interfaceId = {0xFEEDFACE, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}},
    .libraryId = {0xC0FFEE00, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}},
    .typeLibraryName = "Veltrano",
    .parameterNames = contract::ChannelParameterNames::kChannelVALUE,
};

// Registration through the platform library, as the plug-ins' entry points do it.
class RegistrationTest : public RegistryFileTest {
 protected:
  contract::InProcessServer server{
      kIdentity, [](contract::SelfReference) { return std::unique_ptr<contract::OutputDriver>(); },
      [] { return base::NumberFormat{}; }};
};

TEST_F(RegistrationTest, RegistrationGoesInAndComesOutAgain) {
  Set("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "someone else");
  Set("Scenara.clsOutputDriver\\Clsid", "", "someone else");
  const std::string path = "/opt/plugins/Veltrano.out.so";
  ASSERT_EQ(server.Register(platform::UserClassRegistry(), path), S_OK) << DmxLastErrorText();

  const std::string classKey = "CLSID\\" + base::GuidText(kIdentity.classId);
  EXPECT_EQ(RegistryValue(classKey + "\\InprocServer32", ""), path);
  EXPECT_EQ(RegistryValue(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(RegistryValue("Veltrano.clsOutputDriver\\Clsid", ""),
            base::GuidText(kIdentity.classId));
  EXPECT_EQ(RegistryValue("Interface\\" + base::GuidText(kIdentity.interfaceId) + "\\TypeLib", ""),
            base::GuidText(kIdentity.libraryId));
  EXPECT_EQ(RegistryValue("TypeLib\\" + base::GuidText(kIdentity.libraryId) + "\\1.0", ""),
            "Veltrano");
  // The type library is recorded for locale 0x409, as the system's own registration does.
  EXPECT_EQ(
      RegistryValue("TypeLib\\" + base::GuidText(kIdentity.libraryId) + "\\1.0\\409\\linux", ""),
      path);
  EXPECT_EQ(
      RegistryValue("TypeLib\\" + base::GuidText(kIdentity.libraryId) + "\\1.0\\0\\linux", ""),
      std::nullopt);
  EXPECT_EQ(RegistryValue("TypeLib\\" + base::GuidText(kIdentity.libraryId) + "\\1.0\\HELPDIR", ""),
            "/opt/plugins");
  const auto entries = contract::RegistrationEntries(kIdentity, path, "linux");
  for (const auto& entry : entries) {
    EXPECT_EQ(RegistryValue(entry.key, entry.name), entry.value) << entry.key << " " << entry.name;
  }
  // The registry file alone, nothing kept beside it.
  EXPECT_EQ(folder.Files(),
            std::set<std::string>{RegistryFile().lexically_relative(folder.Root()).string()});

  ASSERT_EQ(server.Unregister(platform::UserClassRegistry()), S_OK) << DmxLastErrorText();
  for (const auto& entry : entries) {
    EXPECT_EQ(RegistryValue(entry.key, entry.name), std::nullopt) << entry.key;
  }
  EXPECT_EQ(RegistryValue("CLSID\\{00000000-0000-0000-0000-000000000001}", ""), "someone else");
  EXPECT_EQ(RegistryValue("Scenara.clsOutputDriver\\Clsid", ""), "someone else");
  // Unregistering twice is harmless.
  EXPECT_EQ(server.Unregister(platform::UserClassRegistry()), S_OK);
}

// A server file the registry cannot record (here: in a folder whose name is not UTF-8) fails
// registration before anything of it is written.
TEST_F(RegistrationTest, RegistrationThatCannotBeCompletedLeavesNothing) {
  Set("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "someone else");
  const std::string before = TempHome::Contents(RegistryFile());
  EXPECT_EQ(server.Register(platform::UserClassRegistry(), "/opt/pl\xFFgins/Veltrano.out.so"),
            SELFREG_E_CLASS);
  EXPECT_EQ(TempHome::Contents(RegistryFile()), before);
  EXPECT_EQ(RegistryValue("CLSID\\" + base::GuidText(kIdentity.classId), ""), std::nullopt);
}

}  // namespace
}  // namespace dmx::test
