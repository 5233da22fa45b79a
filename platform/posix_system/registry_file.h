// The per-user class registry on Linux: a key file whose groups are registry key paths and
// whose keys are value names ("@" for a key's default value).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/com_types.h"
#include "base/exports.h"

namespace dmx::posix_system {

// ${XDG_DATA_HOME:-~/.local/share}/dmx-output-plugins/registry.ini
DMX_PLATFORM_API std::string RegistryPath();

// Key paths compare without regard to ASCII case, as the system registry does.
DMX_PLATFORM_API std::optional<std::string> RegistryValue(const std::string& key,
                                                          const std::string& name);

}  // namespace dmx::posix_system

extern "C" {
// One value of a key; an empty name is the key's default value.
struct DmxRegistryValue {
  const char* key;
  const char* name;
  const char* value;
};

// These raise nothing: they return 0 on success, otherwise -1 with the reason kept for
// DmxLastErrorText.
DMX_PLATFORM_API int DmxRegistrySetValue(const char* key, const char* name, const char* value);
// Stores all `count` values in one update of the file, or none when one cannot be stored.
DMX_PLATFORM_API int DmxRegistrySetValues(const DmxRegistryValue* values, std::size_t count);
DMX_PLATFORM_API int DmxRegistryDeleteKey(const char* key);
// The reason of the last failure of a registry or class-loading call on this thread.
DMX_PLATFORM_API const char* DmxLastErrorText();
}
