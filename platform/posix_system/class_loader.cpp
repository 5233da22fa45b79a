// Creating objects by class: the registry names the server file, which is loaded once and asked
// for its class factory, as the system's object library does.
#include <dlfcn.h>

#include <map>
#include <new>
#include <string>

#include "base/com_ptr.h"
#include "base/guid_text.h"
#include "base/utf.h"
#include "platform/automation_functions.h"
#include "platform/posix_system/last_error.h"
#include "platform/posix_system/registry_file.h"

namespace {

using dmx::posix_system::SetLastErrorText;

// Loaded servers stay loaded for the life of the process.
std::map<std::string, void*>& LoadedServers() {
  static auto* servers = new std::map<std::string, void*>();
  return *servers;
}

// Only successful loads are remembered, so a path that failed is tried again on the next call.
// Servers are told apart by the path exactly as spelled.
HRESULT LoadServer(const std::string& path, void*& handle) {
  auto& servers = LoadedServers();
  if (auto found = servers.find(path); found != servers.end()) {
    handle = found->second;
    return S_OK;
  }
  // RTLD_NOW makes unresolved functions fail here, where a reason can be reported, and not at
  // their first call. RTLD_LOCAL keeps the server's symbols from being used to resolve those of
  // libraries loaded later.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    SetLastErrorText("cannot load '" + path + "': " + (reason != nullptr ? reason : "unknown"));
    return HRESULT_MOD_NOT_FOUND;
  }
  servers[path] = handle;
  return S_OK;
}

// Inside a catch block: nothing a failure raises leaves the object library, it becomes a status.
HRESULT CurrentFailure() {
  try {
    // Raises the exception being handled once more, so this one list of handlers serves the entry
    // points below. With no exception in progress it would end the process.
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    SetLastErrorText(error.what());
    return E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT ClassFromProgId(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  std::string progId = dmx::base::Utf16ToUtf8(lpszProgID);
  auto text = dmx::posix_system::RegistryValue(progId + "\\Clsid", "");
  if (!text) {
    SetLastErrorText("no class is registered as '" + progId + "'");
    return CO_E_CLASSSTRING;
  }
  auto id = dmx::base::ParseGuidText(*text);
  if (!id) {
    SetLastErrorText("the registered class of '" + progId + "' is not an identifier: " + *text);
    return CO_E_CLASSSTRING;
  }
  *lpclsid = *id;
  return S_OK;
}

HRESULT ClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  const std::string classKey = "CLSID\\" + dmx::base::GuidText(rclsid) + "\\InprocServer32";
  std::optional<std::string> path = dmx::posix_system::RegistryValue(classKey, "");
  if (!path) {
    SetLastErrorText("class " + dmx::base::GuidText(rclsid) + " is not registered");
    return REGDB_E_CLASSNOTREG;
  }
  void* handle = nullptr;
  HRESULT hr = LoadServer(*path, handle);
  if (FAILED(hr)) return hr;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    SetLastErrorText("'" + *path + "' has no DllGetClassObject");
    return CO_E_ERRORINDLL;
  }
  hr = getClassObject(rclsid, riid, ppv);
  if (FAILED(hr)) SetLastErrorText("DllGetClassObject of '" + *path + "' failed");
  return hr;
}

}  // namespace

extern "C" {

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
  try {
    return ClassFromProgId(lpszProgID, lpclsid);
  } catch (...) {
    return CurrentFailure();
  }
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
  // The output is cleared before the remaining checks, so a failure ahead of the server call
  // leaves it null.
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Only in-process servers are supported. Other bits in the mask do no harm as long as this one
  // is among them.
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  try {
    return ClassObject(rclsid, riid, ppv);
  } catch (...) {
    return CurrentFailure();
  }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  dmx::base::ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  if (FAILED(hr)) SetLastErrorText("the class factory could not create the object");
  return hr;
}

}  // extern "C"
