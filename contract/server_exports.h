// The four entry points of an in-process server. Each plug-in defines ThisServer(); the
// entry points (server_exports.cpp, built into each plug-in) hand every call to it.
#pragma once

#include "base/exports.h"
#include "contract/in_process_server.h"

namespace dmx {

InProcessServer& ThisServer();

}  // namespace dmx

extern "C" {
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer();
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer();
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                              void** ppv);
DMX_SERVER_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow();
}
