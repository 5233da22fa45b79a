// The object a host holds: _clsOutputDriver over an OutputDriver, by virtual table and by name.
#pragma once

#include <atomic>
#include <memory>

#include "contract/driver_interface.h"
#include "contract/in_process_server.h"
#include "contract/output_driver.h"

namespace dmx::contract {

// The interfaces the object implements. Where the system keeps the thread's error information
// (Windows) it also says that its failing calls leave it, for hosts that call through the
// virtual table.
struct AutomationInterfaces : _clsOutputDriver, ISupportErrorInfo {};

class AutomationObject final : public AutomationInterfaces {
 public:
  // Starts with one reference, which the creator owns.
  AutomationObject(InProcessServer& server, const InProcessServer::DriverFactory& factory);
  ~AutomationObject();
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  HRESULT STDMETHODCALLTYPE Disable(VARIANT_BOOL* result) override;
  HRESULT STDMETHODCALLTYPE Enable(VARIANT_BOOL* result) override;
  HRESULT STDMETHODCALLTYPE PluginName(BSTR* result) override;
  HRESULT STDMETHODCALLTYPE SetChannel(LONG* channel, LONG* value, VARIANT_BOOL* result) override;
  HRESULT STDMETHODCALLTYPE Configure(VARIANT_BOOL* result) override;
  HRESULT STDMETHODCALLTYPE Init(BSTR* callingAppTitle, BSTR* myFilename,
                                 VARIANT_BOOL* result) override;
  HRESULT STDMETHODCALLTYPE Term(VARIANT_BOOL* result) override;

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  // A call through the virtual table: the status of what `call` raises, also recorded as the
  // thread's error information.
  template <typename Call>
  HRESULT VtableCall(Call&& call);
  template <typename Call>
  HRESULT BooleanCall(VARIANT_BOOL* result, Call&& call);

  InProcessServer& server_;
  std::atomic<ULONG> references_{1};
  std::unique_ptr<OutputDriver> driver_;
};

}  // namespace dmx::contract
