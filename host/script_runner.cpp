#include "host/script_runner.h"

#include <cinttypes>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/printable_text.h"
#include "client/object_creation.h"
#include "host/host_command.h"
#include "host/host_events.h"
#include "host/record_watch.h"
#include "host/status_text.h"

namespace dmx::host {
namespace {

std::string DescribeResult(const client::CallResult& call) {
  switch (call.resultType) {
    // Tested against zero because a COM true is -1, not 1.
    case VT_BOOL:
      return call.boolean != 0 ? "True" : "False";
    case VT_BSTR:
      return QuoteText(call.text);
    case VT_EMPTY:
      return "Empty";
    case VT_I4:
      return std::to_string(call.integer);
    default:
      return "(type " + std::to_string(call.resultType) + ")";
  }
}

std::string DescribeOutcome(const client::CallResult& call) {
  if (call.Succeeded()) return DescribeResult(call);
  // The most specific cause wins: a runtime error number first, then a failure status carried by
  // the exception, and the call's own status when there is neither.
  if (call.status == DISP_E_EXCEPTION) {
    if (const std::int32_t number = call.exception.RuntimeErrorNumber(); number != 0) {
      return "error " + std::to_string(number) + ": " + call.exception.description;
    }
    const SCODE scode = call.exception.Status();
    if (FAILED(scode)) return "failed " + DescribeStatus(scode);
  }
  return "failed " + DescribeStatus(call.status);
}

}  // namespace

std::string DescribeCall(const std::string& member, const client::CallResult& call) {
  return base::PrintableText(member + " -> " + DescribeOutcome(call));
}

ScriptRunner::ScriptRunner(const CLSID& classId, base::ComPtr<IDispatch> first, std::FILE* output)
    : classId_(classId), output_(output) {
  instances_.push_back(std::move(first));
}

void ScriptRunner::Run(const std::vector<ParsedLine>& script) {
  // Where the record ended when the last call began: what the call brought, up to the @until
  // after it, counts for that @until, also the events run after the call (a tick that came due
  // during a slow call, say) and during statements between them.
  std::optional<std::int64_t> lastCall;
  for (const auto& line : script) {
    const Statement& statement = line.statement;
    if (const auto* call = std::get_if<CallStatement>(&statement)) {
      lastCall = RecordEnd();
      Call(*call);
    } else if (const auto* wait = std::get_if<WaitStatement>(&statement)) {
      RunEventsFor(wait->milliseconds);
    } else if (const auto* until = std::get_if<UntilStatement>(&statement)) {
      try {
        RunEventsUntilRecorded(until->text, until->deadlineMs, lastCall);
      } catch (const std::runtime_error& error) {
        throw std::runtime_error("line " + std::to_string(line.lineNumber) + ": " + error.what());
      }
    } else if (std::holds_alternative<NewStatement>(statement)) {
      base::ComPtr<IDispatch> instance;
      HRESULT hr = client::CreateObject(classId_, instance);
      if (FAILED(hr)) {
        throw std::runtime_error("line " + std::to_string(line.lineNumber) +
                                 ": @new: cannot create another instance: " + DescribeStatus(hr));
      }
      instances_.push_back(std::move(instance));
      current_ = instances_.size() - 1;
    } else if (const auto* use = std::get_if<UseStatement>(&statement)) {
      current_ = use->instance - 1;
    } else if (const auto* box = std::get_if<BoxStatement>(&statement)) {
      AnswerNextBox(box->milliseconds);
    } else if (const auto* dialog = std::get_if<DialogStatement>(&statement)) {
      AnswerNextDialogClose(dialog->values, dialog->holdMs);
    } else if (const auto* say = std::get_if<SayStatement>(&statement)) {
      PrintLine(base::PrintableText(say->text));
    } else if (const auto* explain = std::get_if<ExplainStatement>(&statement)) {
      Explain(*explain);
    } else if (const auto* quiet = std::get_if<QuietStatement>(&statement)) {
      quiet_ = quiet->quiet;
    }
    // Socket notifications and timer ticks due by now run between statements.
    RunPendingEvents();
  }
}

void ScriptRunner::Call(const CallStatement& call) {
  client::CallResult result =
      client::CallMember(*instances_[current_], call.member, call.arguments);
  if (!quiet_ || !result.Succeeded()) PrintLine(DescribeCall(call.member, result));
  unexplained_ = std::move(result);
  explainedBy_.reset();
}

void ScriptRunner::Explain(const ExplainStatement& explain) {
  if (!unexplained_ || unexplained_->Succeeded()) return;
  if (explainedBy_ && *explainedBy_ != explain.errorNumber) return;
  if (explain.errorNumber != 0 &&
      (unexplained_->status != DISP_E_EXCEPTION ||
       unexplained_->exception.RuntimeErrorNumber() != explain.errorNumber)) {
    return;
  }
  explainedBy_ = explain.errorNumber;
  PrintLine(base::PrintableText(explain.text));
}

void ScriptRunner::PrintLine(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), output_);
  std::fflush(output_);
}

}  // namespace dmx::host
