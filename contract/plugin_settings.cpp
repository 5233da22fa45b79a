#include "contract/plugin_settings.h"

#include "contract/settings_name.h"

namespace dmx::contract {

std::uint8_t PluginSettings::ReadByte(const std::string& application, const std::string& myFilename,
                                      const std::string& key, const std::string& defaultText) {
  return TextToByte(ReadText(application, myFilename, key, defaultText), format_);
}

std::int32_t PluginSettings::ReadInt32(const std::string& application,
                                       const std::string& myFilename, const std::string& key,
                                       const std::string& defaultText) {
  return TextToInt32(ReadText(application, myFilename, key, defaultText), format_);
}

std::string PluginSettings::ReadText(const std::string& application, const std::string& myFilename,
                                     const std::string& key, const std::string& defaultText) {
  return store_.Read(application, Section(myFilename), key, defaultText);
}

void PluginSettings::SaveNumber(const std::string& application, const std::string& myFilename,
                                const std::string& key, std::int64_t value) {
  SaveText(application, myFilename, key, DecimalText(value));
}

void PluginSettings::SaveText(const std::string& application, const std::string& myFilename,
                              const std::string& key, const std::string& value) {
  // The check sees the whole section, prefix included: an empty file name gives "Plugins\", whose
  // last part is empty, so the save raises 5 before the store is called.
  const std::string section = Section(myFilename);
  const std::string problem = UnstorableSettingsName(application, section);
  if (!problem.empty()) ThrowUnstorableSettingsName(application, section, problem);
  store_.Save(application, section, key, value);
}

}  // namespace dmx::contract
