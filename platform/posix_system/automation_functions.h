// Strings, variants and class creation, as Windows' automation libraries offer them: on Linux
// the platform library (libdmxplatform.so) provides them, with the same names and contracts.
// Include platform/automation_functions.h, which picks the system's declarations on Windows.
#pragma once

#include "base/com_types.h"
#include "base/exports.h"

extern "C" {
DMX_PLATFORM_API BSTR SysAllocString(const OLECHAR* psz);
DMX_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
DMX_PLATFORM_API void SysFreeString(BSTR bstrString);
DMX_PLATFORM_API UINT SysStringLen(BSTR pbstr);
DMX_PLATFORM_API UINT SysStringByteLen(BSTR bstr);
DMX_PLATFORM_API void VariantInit(VARIANTARG* pvarg);
DMX_PLATFORM_API HRESULT VariantClear(VARIANTARG* pvarg);
DMX_PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
DMX_PLATFORM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                          REFIID riid, void** ppv);
DMX_PLATFORM_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved,
                                          REFIID riid, void** ppv);
}
