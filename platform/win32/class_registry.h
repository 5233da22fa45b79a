// Self-registration into the Windows registry.
//
// The class is recorded in the machine's classes branch (HKLM\Software\Classes, which
// HKEY_CLASSES_ROOT shows every user) as an administrator's regsvr32 does. When the machine's
// branch refuses the first key (a user without administrator rights), everything goes to the
// user's own branch (HKCU\Software\Classes) instead, the type library included. Removing a key
// removes it from both branches, so unregistering undoes either kind of registration.
//
// A registration asked for the current user only (an installation for one user) writes and
// removes the user's branch alone, whatever the machine's would allow: it neither lands in nor
// takes away what an installation for all users recorded.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/class_registry.h"

namespace dmx::win32 {

// One classes branch: keys with text values. Statuses are the system's (ERROR_SUCCESS when
// done).
class ClassesBranch {
 public:
  virtual ~ClassesBranch() = default;
  virtual LONG Write(const std::string& key, const std::string& name, const std::string& value) = 0;
  // Removes the key with everything below it; a missing key is ERROR_SUCCESS.
  virtual LONG Delete(const std::string& key) = 0;
  virtual bool Exists(const std::string& key) = 0;
  // In the view of the system's other bitness; false where there is only one.
  virtual bool ExistsForOtherBitness(const std::string& key) = 0;
  // Delete in that view; ERROR_SUCCESS where there is only one.
  virtual LONG DeleteForOtherBitness(const std::string& key) = 0;
  // For error texts: "HKEY_LOCAL_MACHINE\Software\Classes".
  virtual std::string Name() const = 0;
};

// The branch at `path` below the open key `root` (borrowed; it stays open while this is used).
class RegistryBranch final : public ClassesBranch {
 public:
  RegistryBranch(HKEY root, std::string path, std::string name)
      : root_(root), path_(std::move(path)), name_(std::move(name)) {}

  LONG Write(const std::string& key, const std::string& name, const std::string& value) override;
  LONG Delete(const std::string& key) override;
  bool Exists(const std::string& key) override;
  bool ExistsForOtherBitness(const std::string& key) override;
  LONG DeleteForOtherBitness(const std::string& key) override;
  std::string Name() const override { return name_; }

 private:
  std::string Join(const std::string& key) const;

  HKEY root_;
  std::string path_;
  std::string name_;
};

class RegistryClassRegistry final : public platform::ClassRegistry {
 public:
  enum class Scope { kUndecided, kMachine, kUser };
  // Registers the type library of the file with the system; `perUser` for the user's branch.
  // Returns the system's status.
  using TypeLibraryRegistrar = std::function<HRESULT(const std::wstring& path, bool perUser)>;

  // The branches are borrowed. With `userOnly`, the machine's branch is never written, removed
  // from or asked.
  RegistryClassRegistry(ClassesBranch& machine, ClassesBranch& user, TypeLibraryRegistrar registrar,
                        bool userOnly = false);

  // The first value decides the branch for all of them. When one cannot be written, the keys
  // this call created are removed again.
  void SetValues(const std::vector<platform::RegistryEntry>& entries) override;
  void DeleteKey(const std::string& key) override;
  std::string TypeLibraryPlatform() const override;
  void RegisterTypeLibrary(const std::string& modulePath) override;
  bool OtherBitnessHas(const std::string& key) const override;
  void DeleteKeyForOtherBitness(const std::string& key) override;

  // Where the keys written so far went; decided by the first key.
  Scope WrittenTo() const { return scope_; }

 private:
  ClassesBranch& Target() const;
  void Write(const platform::RegistryEntry& entry, std::vector<std::string>& created);

  ClassesBranch& machine_;
  ClassesBranch& user_;
  TypeLibraryRegistrar registrar_;
  bool userOnly_;
  Scope scope_ = Scope::kUndecided;
};

// The system's type library registration (RegisterTypeLib / RegisterTypeLibForUser).
HRESULT RegisterTypeLibraryWithSystem(const std::wstring& path, bool perUser);

// The registry of the running user, for a registration of that user only (see above).
platform::ClassRegistry& CurrentUserOnlyClassRegistry();

}  // namespace dmx::win32
