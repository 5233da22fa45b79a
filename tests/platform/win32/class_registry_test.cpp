// Self-registration into the registry's classes branches: the machine's when it can be
// written, the user's when the machine's refuses, all or nothing, and removal from both. The
// branches are keys of the test's own under HKEY_CURRENT_USER. Wine lets every user write
// everywhere, so the machine's refusal of a user without administrator rights is played by a
// branch that answers "access denied" to every write.
#include "platform/win32/class_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/guid_text.h"
#include "contract/in_process_server.h"
#include "contract/registration.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/wide_text.h"
#include "tests/support/win32/plugin_files.h"

namespace dmx::test {
namespace {

using win32::ClassesBranch;
using win32::RegistryBranch;
using win32::RegistryClassRegistry;

const std::string kModulePath = "C:\\Plug-ins\\Scenara.out.dll";

struct RegistrarCall {
  std::wstring path;
  bool perUser;
};

// A branch of keys of the test's own, with the system's answers the test wants.
class TestBranch final : public ClassesBranch {
 public:
  TestBranch(const std::string& path, std::string name)
      : keys_(HKEY_CURRENT_USER, path, std::move(name)) {}

  LONG Write(const std::string& key, const std::string& name, const std::string& value) override {
    if (refuses) return ERROR_ACCESS_DENIED;
    if (failFrom > 0 && ++writes >= failFrom) return ERROR_WRITE_FAULT;
    return keys_.Write(key, name, value);
  }
  LONG Delete(const std::string& key) override { return keys_.Delete(key); }
  bool Exists(const std::string& key) override { return keys_.Exists(key); }
  bool ExistsForOtherBitness(const std::string& key) override { return otherBitnessHas == key; }
  LONG DeleteForOtherBitness(const std::string& key) override {
    deletedForOtherBitness.push_back(key);
    return ERROR_SUCCESS;
  }
  std::string Name() const override { return keys_.Name(); }

  bool refuses = false;         // as the machine's branch for a user without administrator rights
  int failFrom = 0;             // fails this write and every one after it, as a full disk would
  std::string otherBitnessHas;  // the one key the other bitness's view has
  std::vector<std::string> deletedForOtherBitness;
  int writes = 0;

 private:
  RegistryBranch keys_;
};

class ClassRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = Open(root_ + "\\machine", KEY_ALL_ACCESS);
    user_ = Open(root_ + "\\user", KEY_ALL_ACCESS);
  }

  void TearDown() override {
    for (HKEY key : {machine_, user_}) RegCloseKey(key);
    RegDeleteTreeW(HKEY_CURRENT_USER, win32::Widen(root_).c_str());
  }

  static HKEY Open(const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, win32::Widen(path).c_str(), 0, nullptr, 0, access,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // A registry whose machine branch refuses writes or not.
  RegistryClassRegistry Registry(bool machineRefuses, bool userOnly = false) {
    machineBranch_.refuses = machineRefuses;
    return RegistryClassRegistry(
        machineBranch_, userBranch_,
        [this](const std::wstring& path, bool perUser) {
          registrarCalls_.push_back({path, perUser});
          return registrarStatus_;
        },
        userOnly);
  }

  // Whether any key of the registration is in `branch`.
  static bool HoldsRegistration(HKEY branch) {
    for (const auto& key : contract::RegistrationKeys(netout::kIdentity)) {
      LONG status = ERROR_SUCCESS;
      if (win32::RegistryKey::OpenForReading(branch, key, status)) return true;
    }
    return false;
  }

  // Every entry of the registration, read back from `branch`.
  static void ExpectRegistration(HKEY branch, const std::string& platform) {
    for (const auto& entry :
         contract::RegistrationEntries(netout::kIdentity, kModulePath, platform)) {
      LONG status = ERROR_SUCCESS;
      win32::RegistryKey key = win32::RegistryKey::OpenForReading(branch, entry.key, status);
      ASSERT_TRUE(key) << entry.key;
      EXPECT_EQ(key.ReadText(entry.name, status).value_or("<missing>"), entry.value)
          << entry.key << " [" << entry.name << "]";
    }
  }

  contract::InProcessServer server_{netout::kIdentity,
                                    [](contract::SelfReference) { return nullptr; },
                                    [] { return base::NumberFormat{}; }};
  std::string root_ = "Software\\DmxOutputPluginsTest\\" + std::to_string(GetCurrentProcessId());
  HKEY machine_ = nullptr;
  HKEY user_ = nullptr;
  TestBranch machineBranch_{root_ + "\\machine", "machine"};
  TestBranch userBranch_{root_ + "\\user", "user"};
  std::vector<RegistrarCall> registrarCalls_;
  HRESULT registrarStatus_ = S_OK;
};

TEST_F(ClassRegistryTest, GoesToTheMachinesBranchWhenItCanBeWritten) {
  RegistryClassRegistry registry = Registry(false);
  ASSERT_EQ(server_.Register(registry, kModulePath), S_OK);
  EXPECT_EQ(registry.WrittenTo(), RegistryClassRegistry::Scope::kMachine);
  ExpectRegistration(machine_, registry.TypeLibraryPlatform());
  EXPECT_FALSE(HoldsRegistration(user_));
  ASSERT_EQ(registrarCalls_.size(), 1u);
  EXPECT_EQ(registrarCalls_[0].path, win32::Widen(kModulePath));
  EXPECT_FALSE(registrarCalls_[0].perUser);
}

TEST_F(ClassRegistryTest, GoesToTheUsersBranchWhenTheMachinesRefuses) {
  RegistryClassRegistry registry = Registry(true);
  ASSERT_EQ(server_.Register(registry, kModulePath), S_OK);
  EXPECT_EQ(registry.WrittenTo(), RegistryClassRegistry::Scope::kUser);
  ExpectRegistration(user_, registry.TypeLibraryPlatform());
  EXPECT_FALSE(HoldsRegistration(machine_));
  ASSERT_EQ(registrarCalls_.size(), 1u);
  EXPECT_TRUE(registrarCalls_[0].perUser);
}

TEST_F(ClassRegistryTest, ARefusedTypeLibraryLeavesNothingRegistered) {
  registrarStatus_ = TYPE_E_REGISTRYACCESS;
  for (bool machineRefuses : {false, true}) {
    RegistryClassRegistry registry = Registry(machineRefuses);
    EXPECT_TRUE(FAILED(server_.Register(registry, kModulePath)));
    EXPECT_FALSE(HoldsRegistration(machine_));
    EXPECT_FALSE(HoldsRegistration(user_));
  }
}

TEST_F(ClassRegistryTest, AFailedWriteLeavesNoKeyOfTheRegistration) {
  const auto entries = contract::RegistrationEntries(netout::kIdentity, kModulePath, "win32");
  for (int failFrom : {2, 5, static_cast<int>(entries.size())}) {
    RegistryClassRegistry registry = Registry(false);
    machineBranch_.writes = 0;
    machineBranch_.failFrom = failFrom;
    EXPECT_EQ(server_.Register(registry, kModulePath), SELFREG_E_CLASS) << failFrom;
    EXPECT_FALSE(HoldsRegistration(machine_)) << failFrom;
    EXPECT_FALSE(HoldsRegistration(user_)) << failFrom;
    // Not even the keys above the class's own ones that only this registration created.
    LONG status = ERROR_SUCCESS;
    EXPECT_FALSE(win32::RegistryKey::OpenForReading(machine_, "CLSID", status)) << failFrom;
  }
}

// 64-bit Windows keeps the class and interface keys apart for 32-bit programs but shares the
// programmatic identifier and the type library: unregistering one bitness while the other's
// registration of the class remains must leave what the other one needs.
TEST_F(ClassRegistryTest, UnregistrationLeavesWhatTheOtherBitnessShares) {
  RegistryClassRegistry registry = Registry(false);
  ASSERT_EQ(server_.Register(registry, kModulePath), S_OK);
  const std::string version =
      "TypeLib\\" + base::GuidText(netout::kIdentity.libraryId) + "\\1.0\\409\\";
  const std::string other = registry.TypeLibraryPlatform() == "win32" ? "win64" : "win32";
  LONG status = ERROR_SUCCESS;
  ASSERT_EQ(machineBranch_.Write(version + other, "", "C:\\Other\\Scenara.out.dll"), ERROR_SUCCESS);
  machineBranch_.otherBitnessHas = contract::ClassKey(netout::kIdentity);

  ASSERT_EQ(server_.Unregister(registry), S_OK);
  EXPECT_TRUE(machineBranch_.deletedForOtherBitness.empty());
  EXPECT_FALSE(
      win32::RegistryKey::OpenForReading(machine_, contract::ClassKey(netout::kIdentity), status));
  EXPECT_FALSE(win32::RegistryKey::OpenForReading(
      machine_, "Interface\\" + base::GuidText(netout::kIdentity.interfaceId), status));
  EXPECT_FALSE(win32::RegistryKey::OpenForReading(
      machine_, version + registry.TypeLibraryPlatform(), status));
  EXPECT_TRUE(win32::RegistryKey::OpenForReading(machine_, version + other, status));
  EXPECT_TRUE(win32::RegistryKey::OpenForReading(machine_, netout::kIdentity.ProgId(), status));

  // Once the other bitness's class is gone too, so is the rest, and the interface key that the
  // system's type library registration wrote into the other view.
  machineBranch_.otherBitnessHas.clear();
  ASSERT_EQ(server_.Unregister(registry), S_OK);
  EXPECT_FALSE(HoldsRegistration(machine_));
  const std::vector<std::string> interfaceKey{contract::InterfaceKey(netout::kIdentity)};
  EXPECT_EQ(machineBranch_.deletedForOtherBitness, interfaceKey);
  EXPECT_EQ(userBranch_.deletedForOtherBitness, interfaceKey);
}

TEST_F(ClassRegistryTest, UnregistrationRemovesBothBranchesAndOnlyTheirKeys) {
  RegistryClassRegistry machineRegistration = Registry(false);
  ASSERT_EQ(server_.Register(machineRegistration, kModulePath), S_OK);
  RegistryClassRegistry userRegistration = Registry(true);
  ASSERT_EQ(server_.Register(userRegistration, kModulePath), S_OK);
  // Someone else's class in either branch stays.
  LONG status = ERROR_SUCCESS;
  for (HKEY branch : {machine_, user_}) {
    ASSERT_EQ(win32::RegistryKey::Create(branch, "CLSID\\{Other}", status).WriteText("", "x"),
              ERROR_SUCCESS);
  }

  RegistryClassRegistry registry = Registry(false);
  ASSERT_EQ(server_.Unregister(registry), S_OK);
  for (HKEY branch : {machine_, user_}) {
    EXPECT_FALSE(HoldsRegistration(branch));
    EXPECT_TRUE(win32::RegistryKey::OpenForReading(branch, "CLSID\\{Other}", status));
  }
  // Nothing left to remove is no failure.
  EXPECT_EQ(server_.Unregister(registry), S_OK);
}

// An installation for one user registers there even where the machine's branch could be
// written, and its removal leaves an installation for all users registered.
TEST_F(ClassRegistryTest, TheCurrentUserOnlyRegistrationKeepsToTheUsersBranch) {
  RegistryClassRegistry machineRegistration = Registry(false);
  ASSERT_EQ(server_.Register(machineRegistration, kModulePath), S_OK);
  RegistryClassRegistry userOnly = Registry(false, true);
  ASSERT_EQ(server_.Register(userOnly, kModulePath), S_OK);
  EXPECT_EQ(userOnly.WrittenTo(), RegistryClassRegistry::Scope::kUser);
  ExpectRegistration(user_, userOnly.TypeLibraryPlatform());
  ASSERT_EQ(registrarCalls_.size(), 2u);
  EXPECT_TRUE(registrarCalls_[1].perUser);

  ASSERT_EQ(server_.Unregister(userOnly), S_OK);
  EXPECT_FALSE(HoldsRegistration(user_));
  ExpectRegistration(machine_, machineRegistration.TypeLibraryPlatform());

  // A failed one leaves nothing in either branch.
  ASSERT_EQ(server_.Unregister(machineRegistration), S_OK);
  userBranch_.failFrom = 3;
  EXPECT_EQ(server_.Register(userOnly, kModulePath), SELFREG_E_CLASS);
  EXPECT_FALSE(HoldsRegistration(user_));
  EXPECT_FALSE(HoldsRegistration(machine_));
}

}  // namespace
}  // namespace dmx::test
