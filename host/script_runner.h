// Runs a parsed script against instances of one class, calling members by name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/com.h"
#include "host/script.h"

namespace dmx::host {

// One line of output for the result of a call: "Member -> True", "Member -> \"text\"",
// "Member -> error N: TEXT" or "Member -> failed 0xHHHHHHHH".
std::string DescribeCall(const std::string& member, HRESULT status, const VARIANT& result,
                         const EXCEPINFO& exception);

class ScriptRunner {
 public:
  // `classId` names the class every @new creates; `first` is the first instance (the runner
  // takes over its reference).
  ScriptRunner(const CLSID& classId, IDispatch* first, std::FILE* output);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Raises std::runtime_error when a further instance cannot be created.
  void Run(const std::vector<ParsedLine>& script);

 private:
  void Call(const CallStatement& call);

  CLSID classId_;
  std::vector<IDispatch*> instances_;
  std::size_t current_ = 0;
  std::FILE* output_;
};

}  // namespace dmx::host
