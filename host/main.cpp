// dmxhost: the reference host. Registers plug-ins as the system's registration tool does,
// creates them by programmatic identifier and drives them with a script.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "client/object_creation.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "platform/posix_system/registry_file.h"
#include "platform/posix_system/user_interface.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  std::fputs(
      "usage: dmxhost register FILE\n"
      "       dmxhost unregister FILE\n"
      "       dmxhost run PROGID [SCRIPT|-]\n",
      stderr);
  return kUsage;
}

int CallRegistration(const char* file, const char* entryPoint) {
  char* absolute = realpath(file, nullptr);
  if (absolute == nullptr) {
    std::fprintf(stderr, "dmxhost: %s: %s\n", file, std::strerror(errno));
    return kFailed;
  }
  std::string path = absolute;
  free(absolute);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dmxhost: cannot load %s: %s\n", path.c_str(), dlerror());
    return kFailed;
  }
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, entryPoint));
  if (entry == nullptr) {
    std::fprintf(stderr, "dmxhost: %s has no entry point %s\n", path.c_str(), entryPoint);
    return kFailed;
  }
  HRESULT hr = entry();
  if (FAILED(hr)) {
    std::fprintf(stderr, "dmxhost: %s of %s failed: 0x%08" PRIX32 " %s\n", entryPoint, path.c_str(),
                 static_cast<std::uint32_t>(hr), DmxLastErrorText());
    return kFailed;
  }
  return 0;
}

int Run(const std::string& progId, const std::string& scriptPath) {
  std::vector<dmx::host::ParsedLine> script;
  try {
    if (scriptPath == "-") {
      script = dmx::host::ParseScript(std::cin);
    } else {
      std::ifstream file(scriptPath);
      if (!file) {
        std::fprintf(stderr, "dmxhost: cannot read script %s\n", scriptPath.c_str());
        return kUsage;
      }
      script = dmx::host::ParseScript(file);
    }
  } catch (const dmx::host::ScriptError& error) {
    std::fprintf(stderr, "dmxhost: %s: %s\n", scriptPath == "-" ? "<stdin>" : scriptPath.c_str(),
                 error.what());
    return kUsage;
  }

  CLSID classId{};
  dmx::client::ComPtr<IDispatch> first;
  const HRESULT hr = dmx::client::CreateObject(progId, classId, first);
  if (FAILED(hr)) {
    std::fprintf(stderr, "dmxhost: cannot create %s: 0x%08" PRIX32 " %s\n", progId.c_str(),
                 static_cast<std::uint32_t>(hr), DmxLastErrorText());
    return kFailed;
  }

  // A person at a terminal answers the plug-ins' windows; otherwise they are printed.
  dmx::posix::SelectUiBackend(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)
                                  ? dmx::posix::UiBackend::kTerminal
                                  : dmx::posix::UiBackend::kNonInteractive);
  try {
    dmx::host::ScriptRunner runner(classId, std::move(first), stdout);
    runner.Run(script);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dmxhost: %s\n", error.what());
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "register" && argc == 3) return CallRegistration(argv[2], "DllRegisterServer");
  if (command == "unregister" && argc == 3) return CallRegistration(argv[2], "DllUnregisterServer");
  if (command == "run" && (argc == 3 || argc == 4)) return Run(argv[2], argc == 4 ? argv[3] : "-");
  return Usage();
}
