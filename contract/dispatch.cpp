#include "contract/dispatch.h"

#include <array>
#include <new>
#include <stdexcept>

#include "base/ole_text.h"
#include "base/utf.h"
#include "contract/variant_coercion.h"
#include "platform/automation_functions.h"

namespace dmx::contract {
namespace {

// The longest parameter list in the member table. The slot and argument arrays have this size, so
// a member with three parameters would index past their end unless this grows too.
constexpr std::size_t kMaxParameters = 2;

const MemberSpec* FindMember(std::span<const MemberSpec> members, DISPID id) {
  for (const auto& m : members) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

std::u16string View(const OLECHAR* text) {
  if (text == nullptr) return {};
  const base::OleStringView units(text);
  return std::u16string(units.begin(), units.end());
}

// Both arrays are indexed by parameter position, and only the one matching the parameter's type is
// filled. For Init the strings are texts[0] and texts[1], and numbers stays zero.
struct Arguments {
  std::array<std::int32_t, kMaxParameters> numbers{};
  std::array<std::string, kMaxParameters> texts;
};

// Places each argument of `params` at its parameter position; position i of `slots` receives
// the index into rgvarg.
HRESULT ArrangeArguments(const MemberSpec& member, const DISPPARAMS& params,
                         std::array<int, kMaxParameters>& slots, UINT* argumentError) {
  const std::size_t expected = member.parameters.size();
  slots.fill(-1);
  if (params.cArgs > expected) return DISP_E_BADPARAMCOUNT;
  if (params.cNamedArgs > params.cArgs) return E_INVALIDARG;
  if (params.cArgs > 0 && params.rgvarg == nullptr) return E_INVALIDARG;
  if (params.cNamedArgs > 0 && params.rgdispidNamedArgs == nullptr) return E_INVALIDARG;

  // rgvarg holds the arguments last to first, with the named ones at the front. Two positional
  // arguments put parameter 0 at index 1 and parameter 1 at index 0. With one positional and one
  // named, the positional one is still parameter 0 at index 1, and the named one is at index 0.
  const UINT positional = params.cArgs - params.cNamedArgs;
  for (UINT p = 0; p < positional; ++p) slots[p] = static_cast<int>(params.cArgs - 1 - p);
  for (UINT n = 0; n < params.cNamedArgs; ++n) {
    DISPID id = params.rgdispidNamedArgs[n];
    // A named argument's identifier is its parameter position, as DispatchGetIDsOfNames gives it
    // out. It is refused when out of range or when a positional argument or an earlier name
    // already took that position.
    if (id < 0 || static_cast<std::size_t>(id) >= expected ||
        slots[static_cast<std::size_t>(id)] != -1) {
      if (argumentError != nullptr) *argumentError = n;
      return DISP_E_PARAMNOTFOUND;
    }
    slots[static_cast<std::size_t>(id)] = static_cast<int>(n);
  }
  for (std::size_t p = 0; p < expected; ++p) {
    // No parameter may be left out. SetChannel with one argument passes the count check above, but
    // one slot is still -1 here; CoerceArguments relies on that never reaching it as an index.
    if (slots[p] == -1) return DISP_E_BADPARAMCOUNT;
  }
  return S_OK;
}

HRESULT CoerceArguments(const DispatchContext& context, const MemberSpec& member,
                        const DISPPARAMS& params, const std::array<int, kMaxParameters>& slots,
                        Arguments& arguments, UINT* argumentError) {
  for (std::size_t p = 0; p < member.parameters.size(); ++p) {
    const VARIANT& given = params.rgvarg[slots[p]];
    HRESULT hr = S_OK;
    // Automation callers can mark an omitted argument with a placeholder variant, so a full
    // argument count does not prove that each value was given.
    if (IsMissingArgument(given)) {
      hr = DISP_E_PARAMNOTOPTIONAL;
    } else if (member.parameters[p].type == ArgumentType::kInt32) {
      hr = CoerceToInt32(given, context.numberFormat, arguments.numbers[p]);
    } else {
      hr = CoerceToString(given, context.numberFormat, arguments.texts[p]);
    }
    if (FAILED(hr)) {
      // The caller expects an index into rgvarg, not a parameter position: a bad channel in a
      // positional SetChannel call is reported as 1.
      if (argumentError != nullptr) *argumentError = static_cast<UINT>(slots[p]);
      return hr;
    }
  }
  return S_OK;
}

void SetBooleanResult(VARIANT* result, bool value) {
  if (result == nullptr) return;
  // VariantInit releases nothing, so the caller's variant is treated as uninitialised; a string it
  // already held would not be freed.
  VariantInit(result);
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetStringResult(VARIANT* result, const std::string& value) {
  if (result == nullptr) return;
  VariantInit(result);
  result->vt = VT_BSTR;
  // The string belongs to the caller from here on, who frees it by clearing the variant.
  result->bstrVal = AllocateBstr(value);
}

// Arranges and coerces the arguments, then calls the driver; raises what the call raises.
HRESULT InvokeMember(const DispatchContext& context, OutputDriver& driver, const MemberSpec& spec,
                     DISPPARAMS* params, VARIANT* result, UINT* argumentError) {
  // Null params count as an empty argument list: members without parameters still run, and
  // SetChannel and Init fail with DISP_E_BADPARAMCOUNT.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  const DISPPARAMS& given = params != nullptr ? *params : none;
  std::array<int, kMaxParameters> slots{};
  HRESULT hr = ArrangeArguments(spec, given, slots, argumentError);
  if (FAILED(hr)) return hr;
  Arguments arguments;
  hr = CoerceArguments(context, spec, given, slots, arguments, argumentError);
  if (FAILED(hr)) return hr;

  // The driver is called even when result is null; only its answer is dropped.
  switch (spec.id) {
    case member::kDisable:
      SetBooleanResult(result, driver.Disable());
      break;
    case member::kEnable:
      SetBooleanResult(result, driver.Enable());
      break;
    case member::kPluginName:
      SetStringResult(result, driver.PluginName());
      break;
    case member::kSetChannel:
      SetBooleanResult(result, driver.SetChannel(arguments.numbers[0], arguments.numbers[1]));
      break;
    case member::kConfigure:
      SetBooleanResult(result, driver.Configure());
      break;
    case member::kInit:
      SetBooleanResult(result, driver.Init(arguments.texts[0], arguments.texts[1]));
      break;
    case member::kTerm:
      SetBooleanResult(result, driver.Term());
      break;
    default:
      // Reached when an identifier is in the member table but has no case here, so a new member
      // needs both. DispatchInvoke's handler turns the exception into a failure status.
      throw std::logic_error("member without a call");
  }
  return S_OK;
}

}  // namespace

BSTR AllocateBstr(std::string_view utf8) {
  base::OleString text = base::Utf8ToOle(utf8);
  BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (b == nullptr) throw std::bad_alloc();
  return b;
}

HRESULT RuntimeErrorStatus(const base::RuntimeError& error) {
  return static_cast<HRESULT>(0x800A0000u | (static_cast<std::uint32_t>(error.Number()) & 0xFFFFu));
}

void FillExceptionInfo(EXCEPINFO* info, std::string_view source, std::int32_t scode,
                       std::string_view description) {
  if (info == nullptr) return;
  *info = EXCEPINFO{};
  info->scode = scode;
  // The source is allocated first, so it stays filled in when the description then fails.
  try {
    info->bstrSource = AllocateBstr(source);
    info->bstrDescription = AllocateBstr(description);
  } catch (const std::bad_alloc&) {
    // The status still tells the caller what happened.
  }
}

HRESULT CurrentExceptionStatus(std::string_view source, EXCEPINFO* exception) {
  try {
    throw;
  } catch (const base::RuntimeError& error) {
    HRESULT status = RuntimeErrorStatus(error);
    if (exception == nullptr) return status;
    FillExceptionInfo(exception, source, status, error.what());
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    if (exception == nullptr) return E_FAIL;
    FillExceptionInfo(exception, source, E_FAIL, error.what());
    return DISP_E_EXCEPTION;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT DispatchGetIDsOfNames(const DispatchContext& context, REFIID riid, LPOLESTR* names,
                              UINT count, DISPID* ids) {
  if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  // Set before any lookup, so names that are not found keep DISPID_UNKNOWN on every later return.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;

  const MemberSpec* found = nullptr;
  for (const auto& m : context.members) {
    if (NameEquals(View(names[0]), m.name)) {
      found = &m;
      break;
    }
  }
  if (found == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = found->id;

  HRESULT hr = S_OK;
  // Names after the first are parameters of the member just found, and their identifiers are
  // positions. "SetChannel" with "value" gives 0x60030003 and 1. An unknown name fails the call
  // but leaves the others resolved.
  for (UINT i = 1; i < count; ++i) {
    for (std::size_t p = 0; p < found->parameters.size(); ++p) {
      if (NameEquals(View(names[i]), found->parameters[p].name)) ids[i] = static_cast<DISPID>(p);
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInvoke(const DispatchContext& context, OutputDriver& driver, DISPID memberId,
                       REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, UINT* argumentError) {
  if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const MemberSpec* member = FindMember(context.members, memberId);
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  // Every member is a method; a property put of any kind names nothing here.
  if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0 ||
      (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  // Coercing the arguments allocates and asks the platform for the number format, so it is
  // guarded as well as the call itself.
  try {
    return InvokeMember(context, driver, *member, params, result, argumentError);
  } catch (...) {
    return CurrentExceptionStatus(context.source, exception);
  }
}

}  // namespace dmx::contract
