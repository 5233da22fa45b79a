// Strings, variants and class creation of the system's automation: declared by the system's
// headers on Windows; on Linux declared here, with the same names and contracts, and provided by
// the platform library's stand-in (libdmxplatform.so, platform/posix_system/).
#pragma once

#include "base/com.h"

#if !defined(_WIN32)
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
#endif
