// The settings store on Linux: one key file per application in the settings folder.
#pragma once

#include <string>

#include <glib.h>

#include "platform/settings_store.h"

namespace dmx::posix {

class KeyFileSettingsStore final : public platform::SettingsStore {
 public:
  // `folder` empty: the user's settings folder, looked up at each access.
  explicit KeyFileSettingsStore(std::string folder = {}) : folder_(std::move(folder)) {}

  std::string Read(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& defaultValue) override;
  void Save(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value) override;

  // The file that holds an application's settings.
  std::string FilePath(const std::string& application) const;

 private:
  std::string folder_;
};

// The file name of an application: every byte outside A-Za-z0-9._- (and a leading dot) as %XX,
// then ".ini". A name too long for the file system keeps its first part and gets a digest of
// the whole name in place of the rest.
std::string SettingsFileName(const std::string& application);

// What the store does with one application's file once it has its contents; the store adds
// only reading and replacing the file. A section is a group, its name encoded so that any
// text fits.
//
// The text under `section` and `key`, or `defaultValue` when there is none. A value that
// cannot be read back raises RuntimeError 75 naming `source`, the file it came from.
std::string ReadSetting(GKeyFile* file, const std::string& section, const std::string& key,
                        const std::string& defaultValue, const std::string& source);
// Creates the section and key as needed and replaces any earlier value; what the file cannot
// hold raises RuntimeError and changes nothing.
void SetSetting(GKeyFile* file, const std::string& section, const std::string& key,
                const std::string& value);

}  // namespace dmx::posix
