// The settings store on Windows: the branch the platform's own settings functions use,
//   HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>
// with each key a REG_SZ value, so settings an earlier installation left are read. A backslash
// in the section (or application) nests a key below another, as those functions do.
//
// What the registry cannot hold: an empty application or section, an empty part between
// backslashes, or a NUL anywhere, names no key. Reading it gives the default; saving it raises
// runtime error 5, as the platform's own saving function does. A part longer than a key name may be
// (255 characters) is refused the same way.
#pragma once

#include <windows.h>

#include <string>

#include "platform/settings_store.h"

namespace dmx::win32 {

class RegistrySettingsStore final : public platform::SettingsStore {
 public:
  static constexpr const char* kBranch = "Software\\VB and VBA Program Settings";

  // Another root and branch are for tests.
  explicit RegistrySettingsStore(HKEY root = HKEY_CURRENT_USER, std::string branch = kBranch)
      : root_(root), branch_(std::move(branch)) {}

  // A value that is not text (a number, binary data) reads as absent. A key that cannot be read
  // (access denied) raises runtime error 75.
  std::string Read(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& defaultValue) override;
  void Save(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value) override;

  // The key that holds the section's values, below the root; empty when the registry cannot
  // hold that address.
  std::string KeyPath(const std::string& application, const std::string& section) const;

 private:
  HKEY root_;
  std::string branch_;
};

}  // namespace dmx::win32
