// dmxhost: the reference host. Registers plug-ins as the system's registration tool does,
// creates them by programmatic identifier and drives them with a script.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "client/object_creation.h"
#include "dmx_version.h"
#include "host/host_command.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "platform/posix_system/registry_file.h"
#include "platform/posix_system/user_interface.h"

namespace {

using dmx::host::Fail;
using dmx::host::HexStatus;
using dmx::host::kFailed;
using dmx::host::Usage;

int CallRegistration(const char* file, const char* entryPoint) {
  std::error_code error;
  const std::string path = std::filesystem::canonical(file, error).string();
  if (error) return Fail(kFailed, std::string(file) + ": " + error.message());
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(kFailed, "cannot load " + path + ": " + dlerror());
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, entryPoint));
  if (entry == nullptr) return Fail(kFailed, path + " has no entry point " + entryPoint);
  HRESULT hr = entry();
  if (FAILED(hr)) {
    return Fail(kFailed, std::string(entryPoint) + " of " + path + " failed: " + HexStatus(hr) +
                             " " + DmxLastErrorText());
  }
  return 0;
}

int Run(const std::string& progId, const std::string& scriptPath) {
  const auto script = dmx::host::ReadScript(scriptPath, scriptPath == "-");
  if (!script) return dmx::host::kUsage;

  CLSID classId{};
  dmx::client::ComPtr<IDispatch> first;
  const HRESULT hr = dmx::client::CreateObject(progId, classId, first);
  if (FAILED(hr)) {
    return Fail(kFailed,
                "cannot create " + progId + ": " + HexStatus(hr) + " " + DmxLastErrorText());
  }

  // A person at a terminal answers the plug-ins' windows; otherwise they are printed.
  dmx::posix::SelectUiBackend(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)
                                  ? dmx::posix::UiBackend::kTerminal
                                  : dmx::posix::UiBackend::kNonInteractive);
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
  if (command == "register" && argc == 3) return CallRegistration(argv[2], "DllRegisterServer");
  if (command == "unregister" && argc == 3) return CallRegistration(argv[2], "DllUnregisterServer");
  if (command == "run" && (argc == 3 || argc == 4)) return Run(argv[2], argc == 4 ? argv[3] : "-");
  return Usage();
}
