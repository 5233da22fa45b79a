// An outside library loaded by name at its first use; each function is bound by name when it is
// first asked for. A failed load is not remembered, so the next call tries again.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cardout/outside_library_names.h"
#include "platform/outside_library.h"

namespace dmx::cardout {

class LazyLibrary {
 public:
  LazyLibrary(platform::LibraryLoader& loader, const char* name)
      : loader_(loader), choices_{{name, platform::LibrarySearch::kPluginFolderThenSystem}} {}
  // The first of `choices` that is there is taken.
  LazyLibrary(platform::LibraryLoader& loader, std::span<const outside::LibraryChoice> choices)
      : loader_(loader), choices_(choices.begin(), choices.end()) {}

  // Raises 48 when no choice can be loaded, 453 when the library lacks the function.
  template <typename Function>
  Function Bind(const char* function) {
    return reinterpret_cast<Function>(Library().Bind(function));
  }

  // nullptr when the library lacks the function; raises 48 as Bind does.
  template <typename Function>
  Function TryBind(const char* function) {
    return reinterpret_cast<Function>(Library().TryBind(function));
  }

  // Loaded at the first call; raises 48 when no choice can be loaded.
  platform::OutsideLibrary& Library() {
    for (std::size_t i = 0; !library_ && i < choices_.size(); ++i) {
      library_ = loader_.TryLoad(choices_[i].baseName, choices_[i].search);
    }
    if (!library_) throw base::DllLoadError();
    return *library_;
  }

 private:
  platform::LibraryLoader& loader_;
  std::vector<outside::LibraryChoice> choices_;
  std::unique_ptr<platform::OutsideLibrary> library_;
};

}  // namespace dmx::cardout
