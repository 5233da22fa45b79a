// Calls by member name over the member table: GetIDsOfNames and Invoke for an OutputDriver.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/com.h"
#include "base/runtime_error.h"
#include "contract/member_table.h"
#include "contract/numeric_text.h"
#include "contract/output_driver.h"

namespace dmx::contract {

struct DispatchContext {
  std::span<const MemberSpec> members;
  std::string_view source;  // the type library's name, the errors' source
  std::function<base::NumberFormat()>
      numberFormat;  // for text arguments given to numeric parameters
};

HRESULT DispatchGetIDsOfNames(const DispatchContext& context, REFIID riid, LPOLESTR* names,
                              UINT count, DISPID* ids);

HRESULT DispatchInvoke(const DispatchContext& context, OutputDriver& driver, DISPID member,
                       REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, UINT* argumentError);

// The failure status of an operation that ended with `error`, for a call through the virtual
// table: the runtime error number in the control facility.
HRESULT RuntimeErrorStatus(const base::RuntimeError& error);

// Fills the exception report of a call by name.
void FillExceptionInfo(EXCEPINFO* info, std::string_view source, std::int32_t scode,
                       std::string_view description);

// Inside a catch block: the status of the exception being handled (and its report, when one
// is asked for).
HRESULT CurrentExceptionStatus(std::string_view source, EXCEPINFO* exception);

// Runs `call`, turning whatever it raises into a status; nothing escapes to the host.
template <typename Call>
HRESULT GuardedCall(std::string_view source, EXCEPINFO* exception, Call&& call) {
  try {
    call();
    return S_OK;
  } catch (...) {
    return CurrentExceptionStatus(source, exception);
  }
}

BSTR AllocateBstr(std::string_view utf8);

}  // namespace dmx::contract
