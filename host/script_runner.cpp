#include "host/script_runner.h"

#include <cinttypes>
#include <stdexcept>

#include "base/utf.h"
#include "contract/ole_text.h"
#include "host/host_events.h"

namespace dmx::host {
namespace {

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
  return text;
}

std::string BstrText(BSTR text) {
  if (text == nullptr) return {};
  return Utf16ToUtf8(OleToUtf16(text, SysStringLen(text)));
}

void ClearException(EXCEPINFO& exception) {
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  exception = EXCEPINFO{};
}

std::string DescribeResult(const VARIANT& result) {
  switch (result.vt) {
    case VT_BOOL:
      return result.boolVal != 0 ? "True" : "False";
    case VT_BSTR:
      return QuoteText(BstrText(result.bstrVal));
    case VT_EMPTY:
      return "Empty";
    case VT_I4:
      return std::to_string(result.lVal);
    default:
      return "(type " + std::to_string(result.vt) + ")";
  }
}

}  // namespace

std::string DescribeCall(const std::string& member, HRESULT status, const VARIANT& result,
                         const EXCEPINFO& exception) {
  std::string line = member + " -> ";
  if (SUCCEEDED(status)) return line + DescribeResult(result);
  if (status == DISP_E_EXCEPTION) {
    auto scode = static_cast<std::uint32_t>(exception.scode);
    if (exception.wCode != 0) scode = 0x800A0000u | exception.wCode;
    if ((scode & 0xFFFF0000u) == 0x800A0000u) {
      return line + "error " + std::to_string(scode & 0xFFFFu) + ": " +
             BstrText(exception.bstrDescription);
    }
    if (FAILED(static_cast<HRESULT>(scode))) return line + "failed " + Hex(scode);
  }
  return line + "failed " + Hex(static_cast<std::uint32_t>(status));
}

ScriptRunner::ScriptRunner(const CLSID& classId, IDispatch* first, std::FILE* output)
    : classId_(classId), instances_{first}, output_(output) {}

ScriptRunner::~ScriptRunner() {
  for (IDispatch* instance : instances_) instance->Release();
}

void ScriptRunner::Run(const std::vector<ParsedLine>& script) {
  for (const auto& line : script) {
    const Statement& statement = line.statement;
    if (const auto* call = std::get_if<CallStatement>(&statement)) {
      Call(*call);
    } else if (const auto* wait = std::get_if<WaitStatement>(&statement)) {
      RunEventsFor(wait->milliseconds);
    } else if (std::holds_alternative<NewStatement>(statement)) {
      IDispatch* instance = nullptr;
      HRESULT hr = CoCreateInstance(classId_, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                    reinterpret_cast<void**>(&instance));
      if (FAILED(hr)) {
        throw std::runtime_error(
            "line " + std::to_string(line.lineNumber) +
            ": @new: cannot create another instance: " + Hex(static_cast<std::uint32_t>(hr)));
      }
      instances_.push_back(instance);
      current_ = instances_.size() - 1;
    } else if (const auto* use = std::get_if<UseStatement>(&statement)) {
      current_ = use->instance - 1;
    } else if (const auto* box = std::get_if<BoxStatement>(&statement)) {
      AnswerNextBox(box->milliseconds);
    } else if (const auto* dialog = std::get_if<DialogStatement>(&statement)) {
      AnswerNextDialogClose(dialog->values);
    }
    // Socket notifications and timer ticks due by now run between statements.
    RunPendingEvents();
  }
}

void ScriptRunner::Call(const CallStatement& call) {
  IDispatch* target = instances_[current_];
  std::basic_string<OLECHAR> name = Utf16ToOle(Utf8ToUtf16(call.member));
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (SUCCEEDED(hr)) {
    // Arguments go by reference, in reverse order as the call convention wants them.
    const std::size_t count = call.arguments.size();
    std::vector<LONG> numbers(count);
    std::vector<BSTR> texts(count, nullptr);
    std::vector<VARIANT> arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
      VARIANT& v = arguments[count - 1 - i];
      VariantInit(&v);
      if (const auto* number = std::get_if<std::int32_t>(&call.arguments[i])) {
        numbers[i] = *number;
        v.vt = VT_I4 | VT_BYREF;
        v.plVal = &numbers[i];
      } else {
        auto text = Utf16ToOle(Utf8ToUtf16(std::get<std::string>(call.arguments[i])));
        texts[i] = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = &texts[i];
      }
    }
    DISPPARAMS params{arguments.data(), nullptr, static_cast<UINT>(count), 0};
    UINT argumentError = 0;
    hr = target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception,
                        &argumentError);
    if (hr == DISP_E_EXCEPTION && exception.pfnDeferredFillIn != nullptr) {
      exception.pfnDeferredFillIn(&exception);
    }
    for (BSTR text : texts) SysFreeString(text);
  }
  std::string line = DescribeCall(call.member, hr, result, exception);
  std::fputs((line + "\n").c_str(), output_);
  std::fflush(output_);
  VariantClear(&result);
  ClearException(exception);
}

}  // namespace dmx::host
