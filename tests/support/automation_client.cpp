/*
 * Turns the client layer's object creation and member calls into the flat results that tests
 * compare. The constructor creates the object, and Call and Invoke pass it to the client
 * functions, both converting what comes back through FromClient. Check Valid() before calling,
 * since both dereference the object.
 */
#include "tests/support/automation_client.h"

#include <dlfcn.h>

#include "client/object_creation.h"

namespace dmx::test {
namespace {

// The status decides which fields are filled: `text` is the error's description after an exception
// and the returned string after success. Other failures leave just the status and argumentError.
CallResult FromClient(const client::CallResult& call) {
  CallResult out;
  out.status = call.status;
  out.argumentError = call.argumentError;
  if (call.status == DISP_E_EXCEPTION) {
    out.error = call.exception.RuntimeErrorNumber();
    out.text = call.exception.description;
    out.source = call.exception.source;
  } else if (call.Succeeded()) {
    out.boolean = call.boolean;
    out.text = call.text;
  }
  return out;
}

}  // namespace

bool RegisterServer(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  // A library without this entry point counts as a failed registration, not as a crash.
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  return entry != nullptr && SUCCEEDED(entry());
}

AutomationClient::AutomationClient(const std::string& progId) {
  CLSID classId{};
  createStatus_ = client::CreateObject(progId, classId, object_);
}

CallResult AutomationClient::Call(const std::string& member,
                                  const std::vector<Argument>& arguments) {
  return FromClient(client::CallMember(*object_, member, arguments));
}

CallResult AutomationClient::Invoke(const std::string& member, std::vector<VARIANT> reversed,
                                    WORD flags) {
  return FromClient(client::InvokeMember(*object_, member, reversed, flags));
}

}  // namespace dmx::test
