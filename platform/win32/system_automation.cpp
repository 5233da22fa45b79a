#include "platform/system_automation.h"

#include <oleauto.h>

#include "base/com_ptr.h"

namespace dmx {
namespace {

// The DLL (or EXE) this code is linked into, found from an address inside it.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace

bool SystemHasTypeInformation() {
  return true;
}

HRESULT LoadEmbeddedTypeInfo(REFIID interfaceId, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  *typeInfo = nullptr;
  wchar_t path[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(ThisModule(), path, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return HRESULT_FROM_WIN32(GetLastError());
  ComPtr<ITypeLib> library;
  // REGKIND_NONE: reading the file's own type library registers nothing.
  HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(interfaceId, typeInfo);
}

void SetThreadErrorInfo(REFIID interfaceId, const EXCEPINFO& report) {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetGUID(interfaceId);
  create->SetSource(report.bstrSource);
  create->SetDescription(report.bstrDescription);
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info.Get());
  }
}

}  // namespace dmx
