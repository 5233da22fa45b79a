// An error that ends an operation: a runtime error number and its text.
//
// Steps done before the throw stay done. The automation boundary turns it into the failure
// status the host sees, carrying the number and the text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dmx::base {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(std::int32_t number, const std::string& text)
      : std::runtime_error(text), number_(number) {}

  std::int32_t Number() const { return number_; }
  std::string Text() const { return what(); }

 private:
  std::int32_t number_;
};

// The runtime errors ordinary input and the outside libraries can raise.
namespace error {
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kSubscriptOutOfRange = 9;
inline constexpr std::int32_t kDivisionByZero = 11;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kPathFileAccess = 75;
inline constexpr std::int32_t kDllLoad = 48;
inline constexpr std::int32_t kDllEntryPoint = 453;
}  // namespace error

RuntimeError Overflow();
RuntimeError SubscriptOutOfRange();
RuntimeError DivisionByZero();
RuntimeError TypeMismatch();
RuntimeError DllLoadError();
RuntimeError DllEntryPointError(const std::string& function, const std::string& library);
// 75 "Path/File access error: DETAIL", DETAIL saying what was done to which file and why it failed.
RuntimeError PathFileAccessError(const std::string& detail);

}  // namespace dmx::base
