#include "platform/posix_system/registry_file.h"

#include <cstdlib>
#include <vector>

#include "base/runtime_error.h"
#include "platform/key_file/key_file.h"
#include "platform/key_file/stored_key_file.h"
#include "platform/key_file/xdg_paths.h"
#include "platform/posix_system/last_error.h"

namespace dmx::posix_system {
namespace {

// Stands for a key's unnamed value, since an entry in a key file needs a name.
constexpr const char* kDefaultValue = "@";

// Changes ASCII letters alone, whatever the locale: 'C' (67) becomes 'c' (99), and the bytes of
// other UTF-8 characters stay as they are.
std::string Fold(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string ValueName(const std::string& name) {
  return name.empty() ? kDefaultValue : name;
}

// The group that holds `key`, whatever its case; empty when there is none.
std::string FindGroup(GKeyFile* file, const std::string& key) {
  const std::string wanted = Fold(key_file::EncodeGroupName(key));
  gsize count = 0;
  gchar** groups = g_key_file_get_groups(file, &count);
  std::string found;
  for (gsize i = 0; i < count; ++i) {
    if (Fold(groups[i]) == wanted) {
      found = groups[i];
      break;
    }
  }
  g_strfreev(groups);
  return found;
}

}  // namespace

std::string RegistryPath() {
  return key_file::DataFolder() + "/registry.ini";
}

std::optional<std::string> RegistryValue(const std::string& key, const std::string& name) {
  key_file::KeyFilePtr file = key_file::LoadKeyFile(RegistryPath());
  std::string group = FindGroup(file.get(), key);
  if (group.empty()) return std::nullopt;
  gchar* value = g_key_file_get_string(file.get(), group.c_str(), ValueName(name).c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  std::string text = value;
  g_free(value);
  return text;
}

}  // namespace dmx::posix_system

using dmx::key_file::KeyFilePtr;

extern "C" {

int DmxRegistrySetValue(const char* key, const char* name, const char* value) {
  const DmxRegistryValue one{key, name, value};
  return DmxRegistrySetValues(&one, 1);
}

int DmxRegistrySetValues(const DmxRegistryValue* values, std::size_t count) {
  try {
    // A value the file cannot hold raises before the file is written, so the earlier values
    // of the batch are dropped with it.
    dmx::key_file::UpdateKeyFile(dmx::posix_system::RegistryPath(), [&](GKeyFile* file) {
      for (std::size_t i = 0; i < count; ++i) {
        std::string group = dmx::posix_system::FindGroup(file, values[i].key);
        if (group.empty()) group = dmx::key_file::EncodeGroupName(values[i].key);
        dmx::key_file::SetKeyFileString(file, group, dmx::posix_system::ValueName(values[i].name),
                                        values[i].value);
      }
    });
    return 0;
  } catch (const std::exception& error) {
    dmx::posix_system::SetLastErrorText(error.what());
    return -1;
  }
}

int DmxRegistryDeleteKey(const char* key) {
  try {
    const std::string prefix = dmx::posix_system::Fold(dmx::key_file::EncodeGroupName(key));
    dmx::key_file::UpdateKeyFile(dmx::posix_system::RegistryPath(), [&](GKeyFile* file) {
      gsize count = 0;
      gchar** groups = g_key_file_get_groups(file, &count);
      for (gsize i = 0; i < count; ++i) {
        std::string folded = dmx::posix_system::Fold(groups[i]);
        if (folded == prefix || folded.starts_with(prefix + "\\")) {
          g_key_file_remove_group(file, groups[i], nullptr);
        }
      }
      g_strfreev(groups);
    });
    return 0;
  } catch (const std::exception& error) {
    dmx::posix_system::SetLastErrorText(error.what());
    return -1;
  }
}

const char* DmxLastErrorText() {
  return dmx::posix_system::LastErrorText();
}

}  // extern "C"
