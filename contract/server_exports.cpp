#include "contract/server_exports.h"

#include "platform/class_registry.h"
#include "platform/module_files.h"
#include "platform/module_threads.h"

extern "C" {

HRESULT STDMETHODCALLTYPE DllRegisterServer() {
  try {
    return dmx::ThisServer().Register(dmx::UserClassRegistry(), dmx::ThisModulePath());
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
  try {
    return dmx::ThisServer().Unregister(dmx::UserClassRegistry());
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    return dmx::ThisServer().GetClassObject(rclsid, riid, ppv);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  try {
    if (dmx::ModuleThreadsRunning()) return S_FALSE;
    return dmx::ThisServer().CanUnloadNow();
  } catch (...) {
    return S_FALSE;
  }
}

}  // extern "C"
