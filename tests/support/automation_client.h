// A host's view of a plug-in in a test: register the library, create the class by its
// programmatic identifier, call members by name with arguments by reference.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/com.h"
#include "base/com_ptr.h"
#include "client/member_call.h"

namespace dmx::test {

using Argument = client::Argument;

struct CallResult {
  HRESULT status = S_OK;
  VARIANT_BOOL boolean = 0;
  std::string text;        // a string result, or the error's description
  std::int32_t error = 0;  // the runtime error number of a failure, 0 for none
  std::string source;      // the error's source
  UINT argumentError = 0;

  bool Succeeded() const { return SUCCEEDED(status); }
  bool True() const { return Succeeded() && boolean == VARIANT_TRUE; }
};

// Loads the library at `path` and calls its DllRegisterServer; true on success.
bool RegisterServer(const std::string& path);

class AutomationClient {
 public:
  // Creates an instance through the class registry; Valid() tells whether it worked.
  explicit AutomationClient(const std::string& progId);
  // Over an object made otherwise (from a library's own class factory).
  explicit AutomationClient(base::ComPtr<IDispatch> object) : object_(std::move(object)) {}
  AutomationClient(const AutomationClient&) = delete;
  AutomationClient& operator=(const AutomationClient&) = delete;

  bool Valid() const { return static_cast<bool>(object_); }
  HRESULT CreateStatus() const { return createStatus_; }
  IDispatch* Object() const { return object_.Get(); }

  CallResult Call(const std::string& member, const std::vector<Argument>& arguments = {});
  // A call with arguments exactly as given (order as DISPPARAMS holds them: reversed).
  CallResult Invoke(const std::string& member, std::vector<VARIANT> reversedArguments,
                    WORD flags = DISPATCH_METHOD);

 private:
  base::ComPtr<IDispatch> object_;
  HRESULT createStatus_ = S_OK;
};

}  // namespace dmx::test
