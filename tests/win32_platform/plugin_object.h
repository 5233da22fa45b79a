// A plug-in DLL's object created through its class factory and called by name, with arguments
// by reference as a script host passes its variables.
#pragma once

#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/win32/wide_text.h"

namespace dmx::win32::test {

// What one call gave back. The defaults describe a failed call, and just the field that fits the
// result's type is filled in.
struct CallOutcome {
  HRESULT status = E_FAIL;
  VARIANT_BOOL boolean = VARIANT_FALSE;
  std::string text;  // a text result, or the error's description
  std::int32_t errorNumber = 0;

  bool Succeeded() const { return SUCCEEDED(status); }
  bool True() const { return boolean == VARIANT_TRUE; }
};

class PluginObject {
 public:
  using Argument = std::variant<std::int32_t, std::string>;

  // Any step that fails leaves object_ null, so Valid() must be checked before Call, which uses
  // the object without testing it.
  PluginObject(const std::filesystem::path& file, const CLSID& classId) {
    module_ = LoadLibraryW(file.c_str());
    if (module_ == nullptr) return;
    using GetClassObject = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (get == nullptr ||
        FAILED(get(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      return;
    }
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object_));
    // The created object holds its own reference, so the factory can go at once.
    factory->Release();
  }
  // The DLL stays loaded: its module state lives on between tests, as in a host.
  ~PluginObject() {
    if (object_ != nullptr) object_->Release();
  }
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  bool Valid() const { return object_ != nullptr; }

  CallOutcome Call(const std::string& member, const std::vector<Argument>& arguments = {}) {
    CallOutcome outcome;
    std::wstring name = Widen(member);
    LPOLESTR names = name.data();
    DISPID id = DISPID_UNKNOWN;
    // Calls are late-bound: the name is turned into an ID first, and an unknown name ends the call
    // with that status.
    outcome.status = object_->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(outcome.status)) return outcome;

    // These are sized once and never grow, because the variants point into them and a reallocation
    // would leave those pointers dangling.
    std::vector<LONG> numbers(arguments.size());
    std::vector<BSTR> texts(arguments.size(), nullptr);
    std::vector<VARIANT> variants(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      // With three arguments, the first goes to variants[2] and the last to variants[0].
      VARIANT& v = variants[arguments.size() - 1 - i];  // DISPPARAMS holds them in reverse
      VariantInit(&v);
      if (const auto* number = std::get_if<std::int32_t>(&arguments[i])) {
        numbers[i] = *number;
        v.vt = VT_I4 | VT_BYREF;
        v.plVal = &numbers[i];
      } else {
        texts[i] = SysAllocString(Widen(std::get<std::string>(arguments[i])).c_str());
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = &texts[i];
      }
    }
    DISPPARAMS parameters{variants.data(), nullptr, static_cast<UINT>(variants.size()), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    // Both flags are passed, so a method and a property read go through the same call, as in a
    // script where the two look alike.
    outcome.status =
        object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                        &parameters, &result, &exception, nullptr);
    if (outcome.status == DISP_E_EXCEPTION) {
      // The low 16 bits hold the error number: 0x800A0005 gives 5.
      outcome.errorNumber = static_cast<std::int32_t>(exception.scode & 0xFFFF);
      if (exception.bstrDescription != nullptr) outcome.text = Narrow(exception.bstrDescription);
      // The caller owns the strings in the exception record; SysFreeString accepts null for those
      // not set.
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrHelpFile);
    } else if (result.vt == VT_BOOL) {
      outcome.boolean = result.boolVal;
    } else if (result.vt == VT_BSTR && result.bstrVal != nullptr) {
      outcome.text = Narrow(result.bstrVal);
    }
    // The result is cleared after its text has been copied. The argument variants merely refer to
    // their values, so the strings are freed through texts, which also holds any string the callee
    // put in place of one.
    VariantClear(&result);
    for (BSTR text : texts) SysFreeString(text);
    return outcome;
  }

 private:
  HMODULE module_ = nullptr;
  IDispatch* object_ = nullptr;
};

}  // namespace dmx::win32::test
