// The plug-in's side of registration: the platform library keeps the registry file.
#include <dlfcn.h>
#include <stdlib.h>

#include "contract/runtime_error.h"
#include "platform/class_registry.h"
#include "platform/posix/registry_file.h"

namespace dmx {
namespace {

class PlatformLibraryRegistry final : public ClassRegistry {
 public:
  void SetValue(const std::string& key, const std::string& name,
                const std::string& value) override {
    if (DmxRegistrySetValue(key.c_str(), name.c_str(), value.c_str()) != 0) {
      throw RuntimeError(error::kPathFileAccess, DmxLastErrorText());
    }
  }
  void DeleteKey(const std::string& key) override {
    if (DmxRegistryDeleteKey(key.c_str()) != 0) {
      throw RuntimeError(error::kPathFileAccess, DmxLastErrorText());
    }
  }
  std::string TypeLibraryPlatform() const override { return "linux"; }
};

}  // namespace

ClassRegistry& UserClassRegistry() {
  static PlatformLibraryRegistry registry;
  return registry;
}

std::string ThisModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ThisModulePath), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  // Absolute, whatever path the library was loaded by.
  char* absolute = realpath(info.dli_fname, nullptr);
  if (absolute == nullptr) return info.dli_fname;
  std::string path = absolute;
  free(absolute);
  return path;
}

}  // namespace dmx
