#include "contract/automation_object.h"

#include "base/com_ptr.h"
#include "base/ole_text.h"
#include "base/utf.h"
#include "contract/in_process_server.h"
#include "platform/bstr_text.h"
#include "platform/system_automation.h"

namespace dmx::contract {
namespace {

std::string BstrText(const BSTR* text) {
  if (text == nullptr || *text == nullptr) return {};
  return platform::BstrToUtf8KeepingSurrogates(*text);
}

}  // namespace

AutomationObject::AutomationObject(InProcessServer& server,
                                   const InProcessServer::DriverFactory& factory)
    : server_(server) {
  // The reference is released with the last copy of the ObjectReference.
  driver_ = factory([this]() -> ObjectReference {
    return std::make_shared<base::ComPtr<_clsOutputDriver>>(static_cast<_clsOutputDriver*>(this));
  });
  server_.ObjectCreated();
}

AutomationObject::~AutomationObject() {
  server_.ObjectDestroyed();
}

HRESULT AutomationObject::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch) ||
      IsEqualGUID(riid, server_.Identity().interfaceId)) {
    *ppvObject = static_cast<_clsOutputDriver*>(this);
    AddRef();
    return S_OK;
  }
  if (platform::SystemHasTypeInformation() && IsEqualGUID(riid, IID_ISupportErrorInfo)) {
    *ppvObject = static_cast<ISupportErrorInfo*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG AutomationObject::AddRef() {
  return ++references_;
}

ULONG AutomationObject::Release() {
  // The count is kept in a local because no member may be read after the delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT AutomationObject::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = platform::SystemHasTypeInformation() ? 1 : 0;
  return S_OK;
}

HRESULT AutomationObject::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo != nullptr) *ppTInfo = nullptr;
  if (iTInfo != 0 || !platform::SystemHasTypeInformation()) return DISP_E_BADINDEX;
  if (ppTInfo == nullptr) return E_POINTER;
  return platform::LoadEmbeddedTypeInfo(server_.Identity().interfaceId, ppTInfo);
}

HRESULT AutomationObject::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                        DISPID* rgDispId) {
  return DispatchGetIDsOfNames(server_.Dispatch(), riid, rgszNames, cNames, rgDispId);
}

HRESULT AutomationObject::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                 DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                 EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  // The object stays alive through the call even if the host lets go of it meanwhile. A failure
  // travels in the exception report alone: a thread's error information left here would be
  // taken by the host's next, unrelated failure as its own.
  base::ComPtr<_clsOutputDriver> keepAlive(this);
  HRESULT hr = DispatchInvoke(server_.Dispatch(), *driver_, dispIdMember, riid, wFlags, pDispParams,
                              pVarResult, pExcepInfo, puArgErr);
  return hr;
}

template <typename Call>
HRESULT AutomationObject::VtableCall(Call&& call) {
  EXCEPINFO report{};
  HRESULT hr = GuardedCall(server_.Identity().typeLibraryName, &report, call);
  if (hr != DISP_E_EXCEPTION) return hr;
  platform::SetThreadErrorInfo(server_.Identity().interfaceId, report);
  SysFreeString(report.bstrSource);
  SysFreeString(report.bstrDescription);
  return report.scode;
}

template <typename Call>
HRESULT AutomationObject::BooleanCall(VARIANT_BOOL* result, Call&& call) {
  if (result == nullptr) return E_POINTER;
  base::ComPtr<_clsOutputDriver> keepAlive(this);
  return VtableCall([&] { *result = call() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT AutomationObject::Disable(VARIANT_BOOL* result) {
  return BooleanCall(result, [&] { return driver_->Disable(); });
}

HRESULT AutomationObject::Enable(VARIANT_BOOL* result) {
  return BooleanCall(result, [&] { return driver_->Enable(); });
}

HRESULT AutomationObject::PluginName(BSTR* result) {
  if (result == nullptr) return E_POINTER;
  return VtableCall([&] { *result = AllocateBstr(driver_->PluginName()); });
}

HRESULT AutomationObject::SetChannel(LONG* channel, LONG* value, VARIANT_BOOL* result) {
  if (channel == nullptr || value == nullptr) return E_POINTER;
  return BooleanCall(result, [&] { return driver_->SetChannel(*channel, *value); });
}

HRESULT AutomationObject::Configure(VARIANT_BOOL* result) {
  return BooleanCall(result, [&] { return driver_->Configure(); });
}

// The pointers must not be null, but the BSTRs they point to may be; those reach the driver as
// empty texts.
HRESULT AutomationObject::Init(BSTR* callingAppTitle, BSTR* myFilename, VARIANT_BOOL* result) {
  if (callingAppTitle == nullptr || myFilename == nullptr) return E_POINTER;
  return BooleanCall(
      result, [&] { return driver_->Init(BstrText(callingAppTitle), BstrText(myFilename)); });
}

HRESULT AutomationObject::Term(VARIANT_BOOL* result) {
  return BooleanCall(result, [&] { return driver_->Term(); });
}

// Only the members of the virtual table report through the thread's error information.
HRESULT AutomationObject::InterfaceSupportsErrorInfo(REFIID riid) {
  // S_FALSE is also a success code, so callers have to compare with S_OK rather than use
  // SUCCEEDED.
  return IsEqualGUID(riid, server_.Identity().interfaceId) ? S_OK : S_FALSE;
}

}  // namespace dmx::contract
