// dmxhost: the reference host. Registers plug-ins as the system's registration tool does,
// creates them by programmatic identifier and drives them with a script.
#include <dlfcn.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "base/printable_text.h"
#include "client/object_creation.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "platform/posix_system/registry_file.h"
#include "platform/posix_system/user_interface.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Prints "dmxhost: MESSAGE" on one line, with what came from outside (paths, registry and
// settings texts, script lines) escaped, and gives `status` back.
int Fail(int status, const std::string& message) {
  const std::string line = "dmxhost: " + dmx::PrintableText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return status;
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(hr));
  return text;
}

int Usage() {
  std::fputs(
      "usage: dmxhost register FILE\n"
      "       dmxhost unregister FILE\n"
      "       dmxhost run PROGID [SCRIPT|-]\n",
      stderr);
  return kUsage;
}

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
    return Fail(kFailed, std::string(entryPoint) + " of " + path + " failed: " + Hex(hr) + " " +
                             DmxLastErrorText());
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
      if (!file) return Fail(kUsage, "cannot read script " + scriptPath);
      script = dmx::host::ParseScript(file);
    }
  } catch (const dmx::host::ScriptError& error) {
    return Fail(kUsage, (scriptPath == "-" ? "<stdin>" : scriptPath) + ": " + error.what());
  }

  CLSID classId{};
  dmx::client::ComPtr<IDispatch> first;
  const HRESULT hr = dmx::client::CreateObject(progId, classId, first);
  if (FAILED(hr)) {
    return Fail(kFailed, "cannot create " + progId + ": " + Hex(hr) + " " + DmxLastErrorText());
  }

  // A person at a terminal answers the plug-ins' windows; otherwise they are printed.
  dmx::posix::SelectUiBackend(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)
                                  ? dmx::posix::UiBackend::kTerminal
                                  : dmx::posix::UiBackend::kNonInteractive);
  try {
    dmx::host::ScriptRunner runner(classId, std::move(first), stdout);
    runner.Run(script);
  } catch (const std::exception& error) {
    return Fail(kFailed, error.what());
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
