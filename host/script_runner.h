// Runs a parsed script against instances of one class, calling members by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/com.h"
#include "base/com_ptr.h"
#include "client/member_call.h"
#include "host/script.h"

namespace dmx::host {

// One line of output for the result of a call: "Member -> True", "Member -> \"text\"",
// "Member -> error N: TEXT" or "Member -> failed 0xHHHHHHHH (meaning)". Control characters and
// broken UTF-8 in the name and the texts are escaped (base/printable_text.h), so the line is one
// line and holds every byte.
std::string DescribeCall(const std::string& member, const client::CallResult& call);

class ScriptRunner {
 public:
  // `classId` names the class every @new creates; `first` is the first instance.
  ScriptRunner(const CLSID& classId, base::ComPtr<IDispatch> first, std::FILE* output);
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Raises std::runtime_error when a further instance cannot be created.
  void Run(const std::vector<ParsedLine>& script);

 private:
  void Call(const CallStatement& call);
  void Explain(const ExplainStatement& explain);
  void PrintLine(const std::string& text);

  CLSID classId_;
  std::vector<base::ComPtr<IDispatch>> instances_;
  std::size_t current_ = 0;
  std::FILE* output_;
  bool quiet_ = false;
  // The outcome of the last call, and the kind of @explain (an error number, 0 for any) whose
  // lines explain it.
  std::optional<client::CallResult> unexplained_;
  std::optional<std::int32_t> explainedBy_;
};

}  // namespace dmx::host
