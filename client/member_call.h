// Calling a member of an automation object by name, as a client does: GetIDsOfNames, then
// Invoke with the arguments by reference. What the object reports in EXCEPINFO is read (after
// its deferred fill-in) and freed, and the result is read and cleared, so nothing the call
// returns is left for the caller to free.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/com.h"

namespace dmx::client {

// An argument: a 32-bit integer or a text, passed by reference (VT_I4 | VT_BYREF,
// VT_BSTR | VT_BYREF) as script hosts pass their variables.
using Argument = std::variant<std::int32_t, std::string>;

// EXCEPINFO, read.
struct ExceptionReport {
  WORD code = 0;  // wCode
  SCODE scode = 0;
  std::string source;
  std::string description;

  // The failure it stands for: a set wCode is the runtime error 0x800A0000 | wCode.
  SCODE Status() const;
  // The number N of a runtime error 0x800A000N..., 0 for any other failure.
  std::int32_t RuntimeErrorNumber() const;
};

struct CallResult {
  HRESULT status = S_OK;  // of GetIDsOfNames when the name is unknown, of Invoke otherwise
  VARTYPE resultType = VT_EMPTY;
  VARIANT_BOOL boolean = VARIANT_FALSE;  // a VT_BOOL result
  std::int32_t integer = 0;              // a VT_I4 result
  std::string text;                      // a VT_BSTR result
  ExceptionReport exception;             // when status is DISP_E_EXCEPTION
  UINT argumentError = 0;                // the index into rgvarg Invoke gave for a bad argument

  bool Succeeded() const { return SUCCEEDED(status); }
};

// `arguments` in the order of the member's parameters. A name holding a zero character is
// unknown (DISP_E_UNKNOWNNAME) without asking the object, which would read only the part
// before the zero.
CallResult CallMember(IDispatch& object, std::string_view member,
                      const std::vector<Argument>& arguments, WORD flags = DISPATCH_METHOD);

// Arguments exactly as given, in the order DISPPARAMS holds them: the last parameter first.
CallResult InvokeMember(IDispatch& object, std::string_view member,
                        std::span<VARIANT> reversedArguments, WORD flags = DISPATCH_METHOD);

}  // namespace dmx::client
