#include "platform/system_automation.h"

#include <oleauto.h>

#include <string>

#include "base/com_ptr.h"
#include "platform/win32/this_module.h"

namespace dmx::platform {

bool SystemHasTypeInformation() {
  return true;
}

HRESULT LoadEmbeddedTypeInfo(REFIID interfaceId, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  *typeInfo = nullptr;
  const std::wstring path = win32::ThisModuleWidePath();
  if (path.empty()) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  base::ComPtr<ITypeLib> library;
  // REGKIND_NONE: reading the file's own type library registers nothing.
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(interfaceId, typeInfo);
}

void SetThreadErrorInfo(REFIID interfaceId, const EXCEPINFO& report) {
  base::ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetGUID(interfaceId);
  create->SetSource(report.bstrSource);
  create->SetDescription(report.bstrDescription);
  base::ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info.Get());
  }
}

}  // namespace dmx::platform
