#include "client/object_creation.h"

#include "base/ole_text.h"
#include "platform/automation_functions.h"

namespace dmx::client {

HRESULT CreateObject(const CLSID& classId, base::ComPtr<IDispatch>& object) {
  return CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&object));
}

HRESULT CreateObject(std::string_view progId, CLSID& classId, base::ComPtr<IDispatch>& object) {
  object.Reset();
  if (progId.find('\0') != std::string_view::npos) return CO_E_CLASSSTRING;
  const base::OleString name = base::Utf8ToOle(progId);
  const HRESULT hr = CLSIDFromProgID(name.c_str(), &classId);
  if (FAILED(hr)) return hr;
  return CreateObject(classId, object);
}

}  // namespace dmx::client
