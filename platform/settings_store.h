// The per-user settings store: text values addressed by application, section and key.
#pragma once

#include <string>

namespace dmx::platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or `defaultValue` when the application, section or key does not exist.
  // A store that cannot be read raises a RuntimeError.
  virtual std::string Read(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& defaultValue) = 0;

  // Creates the application, section and key as needed and replaces any earlier value.
  virtual void Save(const std::string& application, const std::string& section,
                    const std::string& key, const std::string& value) = 0;
};

}  // namespace dmx::platform
