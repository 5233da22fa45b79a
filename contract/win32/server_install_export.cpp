// DllInstall, the fifth entry point of a plug-in on Windows: `regsvr32 /n /i:user FILE`
// registers the class for the current user only (an installation that needs no administrator),
// `regsvr32 /u /n /i:user FILE` removes that registration and leaves any machine-wide one
// alone. Without a command line it does what DllRegisterServer / DllUnregisterServer do.
#include <windows.h>

#include "contract/server_exports.h"
#include "platform/module_files.h"
#include "platform/win32/class_registry.h"

extern "C" {

HRESULT STDMETHODCALLTYPE DllInstall(BOOL install, PCWSTR commandLine);

HRESULT STDMETHODCALLTYPE DllInstall(BOOL install, PCWSTR commandLine) {
  try {
    if (commandLine == nullptr || *commandLine == L'\0') {
      return install ? DllRegisterServer() : DllUnregisterServer();
    }
    if (CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) != CSTR_EQUAL) {
      return E_INVALIDARG;
    }
    dmx::platform::ClassRegistry& registry = dmx::win32::CurrentUserOnlyClassRegistry();
    return install ? dmx::contract::ThisServer().Register(registry, dmx::platform::ThisModulePath())
                   : dmx::contract::ThisServer().Unregister(registry);
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

}  // extern "C"
