// dmxhost: the reference host. Registers plug-ins as the system's registration tool does,
// creates them by programmatic identifier and drives them with a script.
#include <dlfcn.h>
#include <unistd.h>

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/object_creation.h"
#include "dmx_version.h"
#include "host/host_command.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "host/status_text.h"
#include "platform/posix_system/registry_file.h"
#include "platform/posix_system/user_interface.h"

namespace {

using dmx::host::DescribeStatus;
using dmx::host::Fail;
using dmx::host::kFailed;
using dmx::host::Usage;

// The reason the platform library kept for its last failure, after "; ".
std::string Detail() {
  const char* text = DmxLastErrorText();
  return text != nullptr && *text != '\0' ? std::string("; ") + text : std::string();
}

bool EndsWithFolded(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         g_ascii_strcasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0;
}

// The programmatic identifiers of the classes registered with `path` as their server.
std::vector<std::string> ProgIdsServedBy(const std::string& path) {
  std::vector<std::string> progIds;
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_file(file, dmx::posix_system::RegistryPath().c_str(), G_KEY_FILE_NONE,
                                nullptr)) {
    const std::string server = "\\InprocServer32";
    gchar** groups = g_key_file_get_groups(file, nullptr);
    for (gchar** group = groups; *group != nullptr; ++group) {
      const std::string name = *group;
      if (g_ascii_strncasecmp(name.c_str(), "CLSID\\", 6) != 0 || !EndsWithFolded(name, server)) {
        continue;
      }
      gchar* value = g_key_file_get_string(file, *group, "@", nullptr);
      const bool ours = value != nullptr && path == value;
      g_free(value);
      if (!ours) continue;
      const std::string classKey = name.substr(0, name.size() - server.size());
      if (auto progId = dmx::posix_system::RegistryValue(classKey + "\\ProgID", "")) {
        progIds.push_back(*progId);
      }
    }
    g_strfreev(groups);
  }
  g_key_file_free(file);
  return progIds;
}

int CallRegistration(const char* file, bool registering) {
  const char* entryPoint = registering ? "DllRegisterServer" : "DllUnregisterServer";
  std::error_code error;
  const std::string path = std::filesystem::canonical(file, error).string();
  if (error) return Fail(kFailed, std::string(file) + ": " + error.message());
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(kFailed, "cannot load " + path + ": " + dlerror());
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, entryPoint));
  if (entry == nullptr) return Fail(kFailed, path + " has no entry point " + entryPoint);
  // Named before unregistering removes the names.
  std::vector<std::string> progIds;
  if (!registering) progIds = ProgIdsServedBy(path);
  HRESULT hr = entry();
  if (FAILED(hr)) {
    return Fail(kFailed, std::string(entryPoint) + " of " + path +
                             " failed: " + DescribeStatus(hr) + Detail());
  }
  if (registering) progIds = ProgIdsServedBy(path);
  dmx::host::ReportRegistration(registering, progIds, path);
  return 0;
}

int Run(const std::string& progId, const std::string& scriptPath) {
  const auto script = dmx::host::ReadScript(scriptPath, scriptPath == "-");
  if (!script) return dmx::host::kUsage;

  CLSID classId{};
  dmx::base::ComPtr<IDispatch> first;
  const HRESULT hr = dmx::client::CreateObject(progId, classId, first);
  if (FAILED(hr)) {
    if (dmx::host::IsNotRegistered(hr)) {
      return Fail(kFailed, "cannot create " + progId + ": " + DescribeStatus(hr) + "; " +
                               dmx::host::NotRegisteredHint());
    }
    return Fail(kFailed, "cannot create " + progId + ": " + DescribeStatus(hr) + Detail());
  }

  // A person at a terminal answers the plug-ins' windows; otherwise they are printed.
  dmx::posix_system::SelectUiBackend(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)
                                         ? dmx::posix_system::UiBackend::kTerminal
                                         : dmx::posix_system::UiBackend::kNonInteractive);
  try {
    dmx::host::ScriptRunner runner(classId, std::move(first), stdout);
    runner.Run(*script);
  } catch (const std::exception& error) {
    return Fail(kFailed, error.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "--version" && argc == 2) return std::printf("dmxhost %s\n", DMX_VERSION) < 0;
  if ((command == "--help" || command == "-h") && argc == 2) return dmx::host::Help();
  if (command == "register" && argc == 3) return CallRegistration(argv[2], true);
  if (command == "unregister" && argc == 3) return CallRegistration(argv[2], false);
  if (command == "run" && (argc == 3 || argc == 4)) return Run(argv[2], argc == 4 ? argv[3] : "-");
  return Usage();
}
