// The plug-in's side of registration: the platform library keeps the registry file.
#include "base/runtime_error.h"
#include "platform/class_registry.h"
#include "platform/posix_system/registry_file.h"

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

}  // namespace dmx
