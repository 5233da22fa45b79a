// The plug-ins' settings: addressed by the host's title and the plug-in's file name, stored as
// text, converted on reading.
#pragma once

#include <cstdint>
#include <string>

#include "contract/numeric_text.h"
#include "platform/settings_store.h"

namespace dmx::contract {

class PluginSettings {
 public:
  PluginSettings(platform::SettingsStore& store, base::NumberFormat format)
      : store_(store), format_(std::move(format)) {}

  // "Plugins\" immediately followed by the file name, nothing added or trimmed.
  static std::string Section(const std::string& myFilename) { return "Plugins\\" + myFilename; }

  // The default goes through the same conversion as a stored text. Text that is not a number
  // raises 13, a number outside the type's range 6.
  std::uint8_t ReadByte(const std::string& application, const std::string& myFilename,
                        const std::string& key, const std::string& defaultText);
  std::int32_t ReadInt32(const std::string& application, const std::string& myFilename,
                         const std::string& key, const std::string& defaultText);
  std::string ReadText(const std::string& application, const std::string& myFilename,
                       const std::string& key, const std::string& defaultText);

  // An address no store may hold (contract/settings_name.h) raises 5 and saves nothing, the
  // same on every system; reading such an address is left to the store (the default, or what
  // an earlier version saved there).
  void SaveNumber(const std::string& application, const std::string& myFilename,
                  const std::string& key, std::int64_t value);
  void SaveText(const std::string& application, const std::string& myFilename,
                const std::string& key, const std::string& value);

 private:
  platform::SettingsStore& store_;
  base::NumberFormat format_;
};

}  // namespace dmx::contract
