// The plug-in's side of registration: the platform library keeps the registry file.
#include <vector>

#include "base/runtime_error.h"
#include "platform/class_registry.h"
#include "platform/posix_system/registry_file.h"

namespace dmx::platform {
namespace {

class PlatformLibraryRegistry final : public ClassRegistry {
 public:
  void SetValues(const std::vector<RegistryEntry>& entries) override {
    std::vector<DmxRegistryValue> values;
    values.reserve(entries.size());
    for (const auto& entry : entries) {
      values.push_back({entry.key.c_str(), entry.name.c_str(), entry.value.c_str()});
    }
    if (DmxRegistrySetValues(values.data(), values.size()) != 0) {
      throw base::RuntimeError(base::error::kPathFileAccess, DmxLastErrorText());
    }
  }
  void DeleteKey(const std::string& key) override {
    if (DmxRegistryDeleteKey(key.c_str()) != 0) {
      throw base::RuntimeError(base::error::kPathFileAccess, DmxLastErrorText());
    }
  }
  std::string TypeLibraryPlatform() const override { return "linux"; }
};

}  // namespace

ClassRegistry& UserClassRegistry() {
  // Built on first use and shared by all callers.
  static PlatformLibraryRegistry registry;
  return registry;
}

}  // namespace dmx::platform
