#include "base/runtime_error.h"

namespace dmx::base {

RuntimeError Overflow() {
  return RuntimeError(error::kOverflow, "Overflow");
}

RuntimeError SubscriptOutOfRange() {
  return RuntimeError(error::kSubscriptOutOfRange, "Subscript out of range");
}

RuntimeError DivisionByZero() {
  return RuntimeError(error::kDivisionByZero, "Division by zero");
}

RuntimeError TypeMismatch() {
  return RuntimeError(error::kTypeMismatch, "Type mismatch");
}

RuntimeError DllLoadError() {
  return RuntimeError(error::kDllLoad, "Error in loading DLL");
}

// Both names go into the text as given, neither quoted nor shortened.
RuntimeError DllEntryPointError(const std::string& function, const std::string& library) {
  return RuntimeError(error::kDllEntryPoint,
                      "Can't find DLL entry point " + function + " in " + library);
}

RuntimeError PathFileAccessError(const std::string& detail) {
  return RuntimeError(error::kPathFileAccess, "Path/File access error: " + detail);
}

}  // namespace dmx::base
