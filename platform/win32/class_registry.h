// Self-registration into the Windows registry.
//
// The class is recorded in the machine's classes branch (HKLM\Software\Classes, which
// HKEY_CLASSES_ROOT shows every user) as an administrator's regsvr32 does. When the machine's
// branch refuses the first key (a user without administrator rights), everything goes to the
// user's own branch (HKCU\Software\Classes) instead, the type library included. Removing a key
// removes it from both branches, so unregistering undoes either kind of registration.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/class_registry.h"

namespace dmx::win32 {

class RegistryClassRegistry final : public ClassRegistry {
 public:
  enum class Scope { kUndecided, kMachine, kUser };
  // Registers the type library of the file with the system; `perUser` for the user's branch.
  // Returns the system's status.
  using TypeLibraryRegistrar = std::function<HRESULT(const std::wstring& path, bool perUser)>;

  // A classes branch: the key `path` below `root` ("Software\\Classes" below
  // HKEY_LOCAL_MACHINE); `root` is borrowed and stays open while this object is used.
  struct Branch {
    HKEY root;
    std::string path;
    std::string name;  // for error texts: "HKEY_LOCAL_MACHINE\\Software\\Classes"
  };

  RegistryClassRegistry(Branch machine, Branch user, TypeLibraryRegistrar registrar);

  void SetValue(const std::string& key, const std::string& name, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  std::string TypeLibraryPlatform() const override;
  void RegisterTypeLibrary(const std::string& modulePath) override;

  // Where the keys written so far went; decided by the first key.
  Scope WrittenTo() const { return scope_; }

 private:
  const Branch& Target() const;

  Branch machine_;
  Branch user_;
  TypeLibraryRegistrar registrar_;
  Scope scope_ = Scope::kUndecided;
};

// The system's type library registration (RegisterTypeLib / RegisterTypeLibForUser).
HRESULT RegisterTypeLibraryWithSystem(const std::wstring& path, bool perUser);

}  // namespace dmx::win32
