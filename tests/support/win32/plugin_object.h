// A plug-in DLL's object created through its class factory, without registration, and called by
// name through the client library, with arguments by reference as a script host passes its
// variables.
#pragma once

#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/com_ptr.h"
#include "client/member_call.h"

namespace dmx::test {

// What a call answered: the client library's result, with a text that is the error's description
// when the call failed with an exception.
struct CallOutcome {
  client::CallResult result;
  std::string text;

  bool Succeeded() const { return result.Succeeded(); }
  bool True() const { return result.boolean == VARIANT_TRUE; }
};

class PluginObject {
 public:
  PluginObject(const std::filesystem::path& file, const CLSID& classId) {
    module_ = LoadLibraryW(file.c_str());
    if (module_ == nullptr) return;
    using GetClassObject = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    base::ComPtr<IClassFactory> factory;
    if (get == nullptr ||
        FAILED(get(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      return;
    }
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object_));
  }
  // The DLL stays loaded: its module state lives on between tests, as in a host.
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  bool Valid() const { return static_cast<bool>(object_); }

  CallOutcome Call(const std::string& member, const std::vector<client::Argument>& arguments = {}) {
    CallOutcome outcome{
        client::CallMember(*object_, member, arguments, DISPATCH_METHOD | DISPATCH_PROPERTYGET),
        {}};
    outcome.text = outcome.result.status == DISP_E_EXCEPTION ? outcome.result.exception.description
                                                             : outcome.result.text;
    return outcome;
  }

 private:
  HMODULE module_ = nullptr;
  base::ComPtr<IDispatch> object_;
};

}  // namespace dmx::test
