// The dual interface _clsOutputDriver: IDispatch followed by the seven operations.
#pragma once

#include "base/com.h"

namespace dmx::contract {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the interface's own name
struct _clsOutputDriver : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Disable(VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Enable(VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE PluginName(BSTR* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChannel(LONG* channel, LONG* value,
                                               VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Configure(VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Init(BSTR* callingAppTitle, BSTR* myFilename,
                                         VARIANT_BOOL* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Term(VARIANT_BOOL* result) = 0;
};

}  // namespace dmx::contract
