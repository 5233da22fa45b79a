#include "contract/server_exports.h"

#include "platform/class_registry.h"
#include "platform/module_files.h"
#include "platform/module_threads.h"

extern "C" {

HRESULT STDMETHODCALLTYPE DllRegisterServer() {
  try {
    return dmx::contract::ThisServer().Register(dmx::platform::UserClassRegistry(),
                                                dmx::platform::ThisModulePath());
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
  try {
    return dmx::contract::ThisServer().Unregister(dmx::platform::UserClassRegistry());
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    return dmx::contract::ThisServer().GetClassObject(rclsid, riid, ppv);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  try {
    if (dmx::platform::ModuleThreadsRunning()) return S_FALSE;
    return dmx::contract::ThisServer().CanUnloadNow();
  } catch (...) {
    return S_FALSE;
  }
}

}  // extern "C"
