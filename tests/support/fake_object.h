// An automation object that counts its references, records what reaches it and answers
// Invoke as a test asks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/com.h"
#include "base/ole_text.h"

namespace dmx::test {

class FakeObject final : public IDispatch {
 public:
  using Answer = std::function<HRESULT(DISPPARAMS& params, VARIANT& result, EXCEPINFO& exception,
                                       UINT& argumentError)>;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      askedNames.push_back(base::OleToUtf8(names[i]));
      ids[i] = DISPID_UNKNOWN;
    }
    if (count != 1 || askedNames.back() != member) return DISP_E_UNKNOWNNAME;
    ids[0] = kMemberId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override {
    invokedId = id;
    invokedFlags = flags;
    return answer ? answer(*params, *result, *exception, *argumentError) : S_OK;
  }

  static constexpr DISPID kMemberId = 0x60030003;
  std::string member = "SetChannel";
  Answer answer;
  ULONG references = 1;
  std::vector<std::string> askedNames;
  DISPID invokedId = 0;
  WORD invokedFlags = 0;
};

}  // namespace dmx::test
