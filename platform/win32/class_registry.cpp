#include "platform/win32/class_registry.h"

#include <oleauto.h>

#include <optional>

#include "base/com_ptr.h"
#include "base/runtime_error.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

base::RuntimeError RegistryError(const ClassesBranch& branch, const std::string& key, LONG status) {
  return base::RuntimeError(base::error::kPathFileAccess,
                            "Registry key " + branch.Name() + "\\" + key + ": " +
                                SystemMessage(static_cast<unsigned long>(status)));
}

// The outermost key on the way to `key` that writing it would create; empty when it exists.
std::string FirstMissing(ClassesBranch& branch, const std::string& key) {
  // For "A\B\C" with only "A" present, the loop cuts the key to "A\B", finds "A" and stops: "A\B"
  // is returned, and deleting it undoes the whole path. With nothing present it runs out of
  // backslashes and returns "A".
  if (branch.Exists(key)) return {};
  std::string missing = key;
  for (auto slash = missing.rfind('\\'); slash != std::string::npos; slash = missing.rfind('\\')) {
    if (branch.Exists(missing.substr(0, slash))) break;
    missing.resize(slash);
  }
  return missing;
}

void Remember(std::vector<std::string>& created, std::string key) {
  if (!key.empty()) created.push_back(std::move(key));
}

}  // namespace

std::string RegistryBranch::Join(const std::string& key) const {
  return path_.empty() ? key : path_ + "\\" + key;
}

LONG RegistryBranch::Write(const std::string& key, const std::string& name,
                           const std::string& value) {
  LONG status = ERROR_SUCCESS;
  RegistryKey opened = RegistryKey::Create(root_, Join(key), status);
  if (status != ERROR_SUCCESS) return status;
  return opened.WriteText(name, value);
}

bool RegistryBranch::Exists(const std::string& key) {
  LONG status = ERROR_SUCCESS;
  return static_cast<bool>(RegistryKey::OpenForReading(root_, Join(key), status));
}

namespace {

// The registry view of the system's other bitness; false where there is only one.
bool OtherView(REGSAM& view) {
  view = KEY_WOW64_32KEY;
  if (sizeof(void*) == 4) {
    // A 32-bit program has another bitness only on 64-bit Windows.
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return false;
    view = KEY_WOW64_64KEY;
  }
  return true;
}

bool Missing(LONG status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool RegistryBranch::ExistsForOtherBitness(const std::string& key) {
  REGSAM otherView = 0;
  if (!OtherView(otherView)) return false;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root_, Widen(Join(key)).c_str(), 0, KEY_QUERY_VALUE | otherView, &opened) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(opened);
  return true;
}

LONG RegistryBranch::DeleteForOtherBitness(const std::string& key) {
  REGSAM otherView = 0;
  if (!OtherView(otherView)) return ERROR_SUCCESS;
  const std::wstring path = Widen(Join(key));
  HKEY opened = nullptr;
  // The handle carries the other view into RegDeleteTreeW, which has no parameter for one.
  LONG status =
      RegOpenKeyExW(root_, path.c_str(), 0, KEY_READ | KEY_WRITE | DELETE | otherView, &opened);
  if (Missing(status)) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  // What is below it, then the key itself, both in that view.
  status = RegDeleteTreeW(opened, nullptr);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return status;
  // RegDeleteTreeW above emptied the key but left it in place. RegDeleteKeyExW accepts a view but
  // refuses a key that still has subkeys, so it has to come second.
  status = RegDeleteKeyExW(root_, path.c_str(), otherView, 0);
  return Missing(status) ? ERROR_SUCCESS : status;
}

LONG RegistryBranch::Delete(const std::string& key) {
  LONG status = RegDeleteTreeW(root_, Widen(Join(key)).c_str());
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : status;
}

RegistryClassRegistry::RegistryClassRegistry(ClassesBranch& machine, ClassesBranch& user,
                                             TypeLibraryRegistrar registrar, bool userOnly)
    : machine_(machine), user_(user), registrar_(std::move(registrar)), userOnly_(userOnly) {}

ClassesBranch& RegistryClassRegistry::Target() const {
  return scope_ == Scope::kUser ? user_ : machine_;
}

void RegistryClassRegistry::Write(const platform::RegistryEntry& entry,
                                  std::vector<std::string>& created) {
  if (scope_ == Scope::kUndecided) {
    Remember(created, FirstMissing(machine_, entry.key));
    LONG status = machine_.Write(entry.key, entry.name, entry.value);
    if (status == ERROR_SUCCESS) {
      scope_ = Scope::kMachine;
      return;
    }
    created.clear();
    if (status != ERROR_ACCESS_DENIED) throw RegistryError(machine_, entry.key, status);
    // Without administrator rights: the user's own branch, which HKEY_CLASSES_ROOT shows
    // the user before the machine's.
    scope_ = Scope::kUser;
  }
  Remember(created, FirstMissing(Target(), entry.key));
  LONG status = Target().Write(entry.key, entry.name, entry.value);
  if (status != ERROR_SUCCESS) throw RegistryError(Target(), entry.key, status);
}

void RegistryClassRegistry::SetValues(const std::vector<platform::RegistryEntry>& entries) {
  scope_ = userOnly_ ? Scope::kUser : Scope::kUndecided;
  std::vector<std::string> created;
  try {
    for (const auto& entry : entries) Write(entry, created);
  } catch (...) {
    // Latest first, each with what is below it.
    for (auto key = created.rbegin(); key != created.rend(); ++key) Target().Delete(*key);
    throw;
  }
}

void RegistryClassRegistry::DeleteKey(const std::string& key) {
  // Both branches, whichever registration wrote the key; the user's is always writable, so a
  // refused machine key does not keep it.
  LONG userStatus = user_.Delete(key);
  LONG machineStatus = userOnly_ ? ERROR_SUCCESS : machine_.Delete(key);
  // Raised only after both branches were tried; when both fail, the user's error is the one
  // reported.
  if (userStatus != ERROR_SUCCESS) throw RegistryError(user_, key, userStatus);
  if (machineStatus != ERROR_SUCCESS) throw RegistryError(machine_, key, machineStatus);
}

void RegistryClassRegistry::DeleteKeyForOtherBitness(const std::string& key) {
  LONG userStatus = user_.DeleteForOtherBitness(key);
  LONG machineStatus = userOnly_ ? ERROR_SUCCESS : machine_.DeleteForOtherBitness(key);
  if (userStatus != ERROR_SUCCESS) throw RegistryError(user_, key, userStatus);
  if (machineStatus != ERROR_SUCCESS) throw RegistryError(machine_, key, machineStatus);
}

std::string RegistryClassRegistry::TypeLibraryPlatform() const {
  // The bitness of this program, not of Windows: a 32-bit build on 64-bit Windows answers win32.
  return sizeof(void*) == 8 ? "win64" : "win32";
}

void RegistryClassRegistry::RegisterTypeLibrary(const std::string& modulePath) {
  HRESULT hr = registrar_(Widen(modulePath), scope_ == Scope::kUser);
  if (FAILED(hr)) {
    throw base::RuntimeError(
        base::error::kPathFileAccess,
        "Type library of " + modulePath + ": " + SystemMessage(static_cast<unsigned long>(hr)));
  }
}

namespace {

// RegisterTypeLibForUser is missing from the cross compiler's headers and from old systems,
// so it is bound by name.
HRESULT RegisterTypeLibraryForUser(ITypeLib* library, OLECHAR* path, OLECHAR* folder) {
  using Function = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
  HMODULE automation = GetModuleHandleW(L"oleaut32.dll");
  FARPROC found =
      automation != nullptr ? GetProcAddress(automation, "RegisterTypeLibForUser") : nullptr;
  // Without the function the call fails instead of turning to the machine-wide registration;
  // RegisterTypeLibrary raises the status.
  if (found == nullptr) return TYPE_E_REGISTRYACCESS;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found))(library, path, folder);
}

}  // namespace

bool RegistryClassRegistry::OtherBitnessHas(const std::string& key) const {
  return (!userOnly_ && machine_.ExistsForOtherBitness(key)) || user_.ExistsForOtherBitness(key);
}

HRESULT RegisterTypeLibraryWithSystem(const std::wstring& path, bool perUser) {
  base::ComPtr<ITypeLib> library;
  // Only loaded here: the registration is the keys' and the call's below.
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  std::wstring fullPath = path;
  return perUser ? RegisterTypeLibraryForUser(library.Get(), fullPath.data(), folder.data())
                 : RegisterTypeLib(library.Get(), fullPath.data(), folder.data());
}

namespace {

platform::ClassRegistry& SystemClassRegistry(bool userOnly) {
  static RegistryBranch machine(HKEY_LOCAL_MACHINE, "Software\\Classes",
                                "HKEY_LOCAL_MACHINE\\Software\\Classes");
  static RegistryBranch user(HKEY_CURRENT_USER, "Software\\Classes",
                             "HKEY_CURRENT_USER\\Software\\Classes");
  // Made anew for each registration, which decides again where its keys go.
  static std::optional<RegistryClassRegistry> registry;
  registry.emplace(machine, user, RegisterTypeLibraryWithSystem, userOnly);
  return *registry;
}

}  // namespace

platform::ClassRegistry& CurrentUserOnlyClassRegistry() {
  return SystemClassRegistry(true);
}

}  // namespace dmx::win32

namespace dmx::platform {

// Despite its name this tries the machine's branch first and takes the user's only when access is
// denied.
ClassRegistry& UserClassRegistry() {
  return win32::SystemClassRegistry(false);
}

}  // namespace dmx::platform
