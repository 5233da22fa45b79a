#include "client/member_call.h"

#include <new>
#include <vector>

#include "base/ole_text.h"
#include "platform/bstr_text.h"

namespace dmx::client {
namespace {

constexpr SCODE kRuntimeErrorBase = static_cast<SCODE>(0x800A0000u);

// The texts of by-reference arguments, freed whatever the callee left in their places.
class ArgumentTexts {
 public:
  // All slots exist from the start and the vector never grows, so the addresses Place hands out
  // stay valid until destruction.
  explicit ArgumentTexts(std::size_t count) : texts_(count, nullptr) {}
  ~ArgumentTexts() {
    for (BSTR text : texts_) SysFreeString(text);
  }
  ArgumentTexts(const ArgumentTexts&) = delete;
  ArgumentTexts& operator=(const ArgumentTexts&) = delete;

  BSTR* Place(std::size_t index, std::string_view utf8) {
    const base::OleString text = base::Utf8ToOle(utf8);
    texts_[index] = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (texts_[index] == nullptr) throw std::bad_alloc();
    return &texts_[index];
  }

 private:
  std::vector<BSTR> texts_;
};

ExceptionReport TakeException(EXCEPINFO& exception) {
  ExceptionReport report{exception.wCode, exception.scode,
                         platform::BstrToUtf8(exception.bstrSource),
                         platform::BstrToUtf8(exception.bstrDescription)};
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  exception = EXCEPINFO{};
  return report;
}

void TakeResult(VARIANT& result, CallResult& out) {
  out.resultType = result.vt;
  if (result.vt == VT_BOOL) out.boolean = result.boolVal;
  if (result.vt == VT_I4) out.integer = result.lVal;
  if (result.vt == VT_BSTR) out.text = platform::BstrToUtf8(result.bstrVal);
  VariantClear(&result);
}

}  // namespace

SCODE ExceptionReport::Status() const {
  return code != 0 ? static_cast<SCODE>(kRuntimeErrorBase | code) : scode;
}

// The upper 16 bits must match the base: 0x800A000D gives 13, while 0x80004005 gives 0.
std::int32_t ExceptionReport::RuntimeErrorNumber() const {
  const SCODE status = Status();
  if ((status & static_cast<SCODE>(0xFFFF0000u)) != kRuntimeErrorBase) return 0;
  return status & 0xFFFF;
}

CallResult CallMember(IDispatch& object, std::string_view member,
                      const std::vector<Argument>& arguments, WORD flags) {
  const std::size_t count = arguments.size();
  std::vector<LONG> numbers(count);
  ArgumentTexts texts(count);
  std::vector<VARIANT> reversed(count);
  for (std::size_t i = 0; i < count; ++i) {
    // DISPPARAMS wants the last parameter first, so with three arguments the first lands at index
    // 2.
    VARIANT& v = reversed[count - 1 - i];
    VariantInit(&v);
    if (const auto* number = std::get_if<std::int32_t>(&arguments[i])) {
      // The callee gets the address of a copy, so what it writes there never reaches the caller's
      // arguments.
      numbers[i] = *number;
      v.vt = VT_I4 | VT_BYREF;
      v.plVal = &numbers[i];
    } else {
      v.vt = VT_BSTR | VT_BYREF;
      v.pbstrVal = texts.Place(i, std::get<std::string>(arguments[i]));
    }
  }
  return InvokeMember(object, member, reversed, flags);
}

CallResult InvokeMember(IDispatch& object, std::string_view member,
                        std::span<VARIANT> reversedArguments, WORD flags) {
  CallResult out;
  if (member.find('\0') != std::string_view::npos) {
    out.status = DISP_E_UNKNOWNNAME;
    return out;
  }
  base::OleString name = base::Utf8ToOle(member);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  out.status = object.GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(out.status)) return out;

  DISPPARAMS params{reversedArguments.data(), nullptr, static_cast<UINT>(reversedArguments.size()),
                    0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  out.status =
      object.Invoke(id, IID_NULL, 0, flags, &params, &result, &exception, &out.argumentError);
  if (out.status == DISP_E_EXCEPTION && exception.pfnDeferredFillIn != nullptr) {
    exception.pfnDeferredFillIn(&exception);
  }
  out.exception = TakeException(exception);
  TakeResult(result, out);
  return out;
}

}  // namespace dmx::client
