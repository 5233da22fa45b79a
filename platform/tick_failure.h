// The trace line for an error that left a timer's tick: a tick has no caller to report it to,
// and the timer goes on with the next one.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "base/runtime_error.h"

namespace dmx::platform {

// To be called inside a catch block with std::current_exception().
inline std::string TickFailureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const base::RuntimeError& failure) {
    return "timer tick failed: error " + std::to_string(failure.Number()) + ": " + failure.Text();
  } catch (const std::exception& failure) {
    return std::string("timer tick failed: ") + failure.what();
  } catch (...) {
    return "timer tick failed with an unknown error";
  }
}

}  // namespace dmx::platform
