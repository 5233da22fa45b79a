#include "tests/support/automation_client.h"

#include <dlfcn.h>

#include "base/utf.h"

namespace dmx::test {

bool RegisterServer(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  return entry != nullptr && SUCCEEDED(entry());
}

AutomationClient::AutomationClient(const std::string& progId) {
  std::u16string name = Utf8ToUtf16(progId);
  CLSID classId{};
  createStatus_ = CLSIDFromProgID(name.c_str(), &classId);
  if (FAILED(createStatus_)) return;
  createStatus_ = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&object_));
}

AutomationClient::~AutomationClient() {
  if (object_ != nullptr) object_->Release();
}

CallResult AutomationClient::Call(const std::string& member,
                                  const std::vector<Argument>& arguments) {
  const std::size_t count = arguments.size();
  std::vector<LONG> numbers(count);
  std::vector<BSTR> texts(count, nullptr);
  std::vector<VARIANT> reversed(count);
  for (std::size_t i = 0; i < count; ++i) {
    VARIANT& v = reversed[count - 1 - i];
    VariantInit(&v);
    if (const auto* number = std::get_if<std::int32_t>(&arguments[i])) {
      numbers[i] = *number;
      v.vt = VT_I4 | VT_BYREF;
      v.plVal = &numbers[i];
    } else {
      std::u16string text = Utf8ToUtf16(std::get<std::string>(arguments[i]));
      texts[i] = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      v.vt = VT_BSTR | VT_BYREF;
      v.pbstrVal = &texts[i];
    }
  }
  CallResult result = Invoke(member, std::move(reversed));
  for (BSTR text : texts) SysFreeString(text);
  return result;
}

CallResult AutomationClient::Invoke(const std::string& member, std::vector<VARIANT> reversed,
                                    WORD flags) {
  CallResult out;
  std::u16string name = Utf8ToUtf16(member);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  out.status = object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(out.status)) return out;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  out.status =
      object_->Invoke(id, IID_NULL, 0, flags, &params, &result, &exception, &out.argumentError);
  auto text = [](BSTR b) {
    return b == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(b, SysStringLen(b)));
  };
  if (out.status == DISP_E_EXCEPTION) {
    auto scode = static_cast<std::uint32_t>(exception.scode);
    if ((scode & 0xFFFF0000u) == 0x800A0000u)
      out.error = static_cast<std::int32_t>(scode & 0xFFFFu);
    out.text = text(exception.bstrDescription);
    out.source = text(exception.bstrSource);
  } else if (SUCCEEDED(out.status)) {
    if (result.vt == VT_BOOL) out.boolean = result.boolVal;
    if (result.vt == VT_BSTR) out.text = text(result.bstrVal);
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
  return out;
}

}  // namespace dmx::test
