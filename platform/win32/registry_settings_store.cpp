#include "platform/win32/registry_settings_store.h"

#include "base/quoted_name.h"
#include "base/runtime_error.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

constexpr std::int32_t kInvalidProcedureCall = 5;
constexpr std::size_t kLongestKeyName = 255;

// Every part between backslashes names a key: not empty, not longer than a key name may be. A
// NUL would end the name the system sees, sending the values to another key.
bool CanNameKeys(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  // "App\Sub" is checked as "App" from 0 and "Sub" from 4. "App\" leaves an empty part at 4 and is
  // refused, as is an empty text.
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find('\\', start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    // The limit is measured in UTF-16 units, not in the UTF-8 bytes of `part`.
    if (part.empty() || WidenKeepingSurrogates(part).size() > kLongestKeyName) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

base::RuntimeError AccessError(const std::string& what, const std::string& path, LONG status) {
  return base::PathFileAccessError(what + " " + base::QuotedName(path) + ": " +
                                   SystemMessage(static_cast<DWORD>(status)));
}

}  // namespace

std::string RegistrySettingsStore::KeyPath(const std::string& application,
                                           const std::string& section) const {
  if (!CanNameKeys(application) || !CanNameKeys(section)) return {};
  return branch_ + "\\" + application + "\\" + section;
}

std::string RegistrySettingsStore::Read(const std::string& application, const std::string& section,
                                        const std::string& key, const std::string& defaultValue) {
  const std::string path = KeyPath(application, section);
  if (path.empty()) return defaultValue;
  LONG status = ERROR_SUCCESS;
  RegistryKey found = RegistryKey::OpenForReading(root_, path, status);
  // This comes before the test for an empty key, since a denied key is empty too and would
  // otherwise pass as the default.
  if (status != ERROR_SUCCESS) throw AccessError("cannot open", path, status);
  if (!found) return defaultValue;
  std::optional<std::string> text = found.ReadText(key, status);
  if (status != ERROR_SUCCESS) throw AccessError("cannot read '" + key + "' in", path, status);
  return text ? *text : defaultValue;
}

void RegistrySettingsStore::Save(const std::string& application, const std::string& section,
                                 const std::string& key, const std::string& value) {
  const std::string path = KeyPath(application, section);
  if (path.empty()) {
    throw base::RuntimeError(
        kInvalidProcedureCall,
        "Invalid procedure call or argument: no settings key for application " +
            base::QuotedName(application) + ", section " + base::QuotedName(section));
  }
  LONG status = ERROR_SUCCESS;
  RegistryKey created = RegistryKey::Create(root_, path, status);
  if (status != ERROR_SUCCESS) throw AccessError("cannot create", path, status);
  status = created.WriteText(key, value);
  if (status != ERROR_SUCCESS) throw AccessError("cannot save '" + key + "' in", path, status);
}

}  // namespace dmx::win32
