#include "platform/key_file/xdg_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/runtime_error.h"

namespace dmx::key_file {
namespace {

constexpr const char* kProjectFolder = "dmx-output-plugins";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  throw base::PathFileAccessError("no home folder");
}

// A relative value is ignored, as the convention says.
std::string BaseFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // With HOME "/home/u" and the variable set to "conf", the result is "/home/u/" plus the
  // fallback.
  if (value != nullptr && value[0] == '/') return value;
  return HomeFolder() + "/" + fallback;
}

}  // namespace

std::string SettingsFolder() {
  return BaseFolder("XDG_CONFIG_HOME", ".config") + "/" + kProjectFolder;
}

std::string DataFolder() {
  return BaseFolder("XDG_DATA_HOME", ".local/share") + "/" + kProjectFolder;
}

void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      throw base::PathFileAccessError("cannot create folder '" + prefix +
                                      "': " + std::strerror(errno));
    }
    if (slash == std::string::npos) break;
  }
}

}  // namespace dmx::key_file
