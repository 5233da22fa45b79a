// An outside library loaded by name at its first use; each function is bound by name when it is
// first asked for. A failed load is not remembered, so the next call tries again.
#pragma once

#include <memory>
#include <string>

#include "platform/outside_library.h"

namespace dmx::card {

class LazyLibrary {
 public:
  LazyLibrary(LibraryLoader& loader, std::string name) : loader_(loader), name_(std::move(name)) {}

  // Raises 48 when the library cannot be loaded, 453 when it lacks the function.
  template <typename Function>
  Function Bind(const char* function) {
    if (!library_) library_ = loader_.Load(name_);
    return reinterpret_cast<Function>(library_->Bind(function));
  }

 private:
  LibraryLoader& loader_;
  std::string name_;
  std::unique_ptr<OutsideLibrary> library_;
};

}  // namespace dmx::card
