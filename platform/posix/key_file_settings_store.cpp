#include "platform/posix/key_file_settings_store.h"

#include "base/runtime_error.h"
#include "platform/posix/key_file.h"
#include "platform/posix/xdg_paths.h"

namespace dmx::posix {
namespace {

// Leaves room for ".ini", the lock file's suffix and the temporary name of an atomic save
// within the 255 bytes a file name may have.
constexpr std::size_t kMaxEncodedName = 200;
constexpr std::size_t kKeptPrefix = 150;

bool IsPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

std::string EncodeApplication(const std::string& application) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < application.size(); ++i) {
    char c = application[i];
    if (IsPlain(c) && !(i == 0 && c == '.')) {
      out.push_back(c);
    } else {
      auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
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
  return (folder_.empty() ? SettingsFolder() : folder_) + "/" + SettingsFileName(application);
}

std::string KeyFileSettingsStore::Read(const std::string& application, const std::string& section,
                                       const std::string& key, const std::string& defaultValue) {
  const std::string path = FilePath(application);
  KeyFilePtr file = LoadKeyFile(path);
  const std::string group = EncodeGroupName(section);
  if (!g_key_file_has_key(file.get(), group.c_str(), key.c_str(), nullptr)) return defaultValue;
  GError* error = nullptr;
  gchar* value = g_key_file_get_string(file.get(), group.c_str(), key.c_str(), &error);
  if (value == nullptr) {
    std::string reason = error != nullptr ? error->message : "unreadable value";
    if (error != nullptr) g_error_free(error);
    throw PathFileAccessError("cannot read '" + key + "' in '" + path + "': " + reason);
  }
  std::string text = value;
  g_free(value);
  return text;
}

void KeyFileSettingsStore::Save(const std::string& application, const std::string& section,
                                const std::string& key, const std::string& value) {
  const std::string group = EncodeGroupName(section);
  UpdateKeyFile(FilePath(application),
                [&](GKeyFile* file) { SetKeyFileString(file, group, key, value); });
}

}  // namespace dmx::posix
