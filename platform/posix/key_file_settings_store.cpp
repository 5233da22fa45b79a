#include "platform/posix/key_file_settings_store.h"

#include "base/runtime_error.h"
#include "platform/key_file/key_file.h"
#include "platform/key_file/percent_encoding.h"
#include "platform/key_file/stored_key_file.h"
#include "platform/key_file/xdg_paths.h"

namespace dmx::posix {
namespace {

// Leaves room for ".ini" and the suffix of the replacement an atomic save writes first within
// the 255 bytes a file name may have.
constexpr std::size_t kMaxEncodedName = 200;
constexpr std::size_t kKeptPrefix = 150;

bool IsPlain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

std::string EncodeApplication(const std::string& application) {
  std::string out =
      key_file::PercentEncode(application, [](unsigned char c) { return !IsPlain(c); });
  // A leading dot would make a hidden file.
  if (out.starts_with('.')) out.replace(0, 1, "%2E");
  return out;
}

// '~' never appears in an encoded name, so a shortened name cannot equal a plain one.
std::string Shorten(const std::string& encoded, const std::string& application) {
  std::size_t cut = kKeptPrefix;
  // Do not split an %XX escape.
  if (encoded[cut - 1] == '%')
    cut -= 1;
  else if (encoded[cut - 2] == '%')
    cut -= 2;
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(application.data()), application.size());
  std::string name = encoded.substr(0, cut) + "~" + digest;
  g_free(digest);
  return name;
}

}  // namespace

std::string SettingsFileName(const std::string& application) {
  std::string encoded = EncodeApplication(application);
  if (encoded.size() > kMaxEncodedName) encoded = Shorten(encoded, application);
  return encoded + ".ini";
}

std::string KeyFileSettingsStore::FilePath(const std::string& application) const {
  return (folder_.empty() ? key_file::SettingsFolder() : folder_) + "/" +
         SettingsFileName(application);
}

std::string ReadSetting(GKeyFile* file, const std::string& section, const std::string& key,
                        const std::string& defaultValue, const std::string& source) {
  const std::string group = key_file::EncodeGroupName(section);
  if (!g_key_file_has_key(file, group.c_str(), key.c_str(), nullptr)) return defaultValue;
  GError* error = nullptr;
  gchar* value = g_key_file_get_string(file, group.c_str(), key.c_str(), &error);
  // A value with an escape sequence that does not exist comes back as written, with an error.
  if (value == nullptr || error != nullptr) {
    std::string reason = error != nullptr ? error->message : "unreadable value";
    if (error != nullptr) g_error_free(error);
    g_free(value);
    throw base::PathFileAccessError("cannot read '" + key + "' in '" + source + "': " + reason);
  }
  std::string text = value;
  g_free(value);
  return text;
}

void SetSetting(GKeyFile* file, const std::string& section, const std::string& key,
                const std::string& value) {
  key_file::SetKeyFileString(file, key_file::EncodeGroupName(section), key, value);
}

std::string KeyFileSettingsStore::Read(const std::string& application, const std::string& section,
                                       const std::string& key, const std::string& defaultValue) {
  const std::string path = FilePath(application);
  return ReadSetting(key_file::LoadKeyFile(path).get(), section, key, defaultValue, path);
}

void KeyFileSettingsStore::Save(const std::string& application, const std::string& section,
                                const std::string& key, const std::string& value) {
  key_file::UpdateKeyFile(FilePath(application),
                          [&](GKeyFile* file) { SetSetting(file, section, key, value); });
}

}  // namespace dmx::posix
