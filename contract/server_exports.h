// The four entry points every in-process server has. Each plug-in defines ThisServer(); the
// entry points (server_exports.cpp, built into each plug-in) hand every call to it. On Windows a
// plug-in exports a fifth, DllInstall (contract/win32/server_install_export.cpp), so that a setup
// without administrator rights can register it for the current user alone.
#pragma once

#include "base/exports.h"
#include "contract/in_process_server.h"

namespace dmx::contract {

InProcessServer& ThisServer();

}  // namespace dmx::contract

extern "C" {
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer();
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer();
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                              void** ppv);
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow();
}
