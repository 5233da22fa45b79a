// dmxhost.exe: the reference host on Windows. The same commands and script language as on
// Linux, on the system's own COM: registration as regsvr32 does it, creation by programmatic
// identifier, calls by name, and the thread's message loop between and inside the statements.
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "base/utf.h"
#include "client/object_creation.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "host/win32/scripted_windows.h"
#include "platform/win32/wide_text.h"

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

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(hr));
  return text;
}

std::string Describe(HRESULT hr) {
  return Hex(hr) + " " + dmx::win32::SystemMessage(static_cast<unsigned long>(hr));
}

// As regsvr32 does: the full path, the library's own folder searched for what it imports, the
// system's COM initialised around the call.
int CallRegistration(const std::wstring& file, const char* entryPoint) {
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(file.c_str(), MAX_PATH * 4, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) {
    std::fprintf(stderr, "dmxhost: %s: %s\n", dmx::win32::Narrow(file).c_str(),
                 dmx::win32::SystemMessage(GetLastError()).c_str());
    return kFailed;
  }
  const std::string path = dmx::win32::Narrow(full);
  HMODULE library = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    std::fprintf(stderr, "dmxhost: cannot load %s: %s\n", path.c_str(),
                 dmx::win32::SystemMessage(GetLastError()).c_str());
    return kFailed;
  }
  FARPROC found = GetProcAddress(library, entryPoint);
  if (found == nullptr) {
    std::fprintf(stderr, "dmxhost: %s has no entry point %s\n", path.c_str(), entryPoint);
    FreeLibrary(library);
    return kFailed;
  }
  using Entry = HRESULT(STDAPICALLTYPE*)();
  HRESULT initialized = OleInitialize(nullptr);
  HRESULT hr = reinterpret_cast<Entry>(reinterpret_cast<void*>(found))();
  if (SUCCEEDED(initialized)) OleUninitialize();
  FreeLibrary(library);
  if (FAILED(hr)) {
    std::fprintf(stderr, "dmxhost: %s of %s failed: %s\n", entryPoint, path.c_str(),
                 Describe(hr).c_str());
    return kFailed;
  }
  return 0;
}

int Run(const std::string& progId, const std::wstring& scriptPath) {
  const bool fromInput = scriptPath == L"-";
  const std::string shownPath = fromInput ? "<stdin>" : dmx::win32::Narrow(scriptPath);
  std::vector<dmx::host::ParsedLine> script;
  try {
    if (fromInput) {
      script = dmx::host::ParseScript(std::cin);
    } else {
      std::ifstream file(scriptPath.c_str());
      if (!file) {
        std::fprintf(stderr, "dmxhost: cannot read script %s\n", shownPath.c_str());
        return kUsage;
      }
      script = dmx::host::ParseScript(file);
    }
  } catch (const dmx::host::ScriptError& error) {
    std::fprintf(stderr, "dmxhost: %s: %s\n", shownPath.c_str(), error.what());
    return kUsage;
  }

  // The plug-ins are apartment-threaded: created and called on this thread, which runs the
  // message loop their windows and timers need.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    std::fprintf(stderr, "dmxhost: cannot initialise COM: %s\n", Describe(hr).c_str());
    return kFailed;
  }
  int status = 0;
  {
    CLSID classId{};
    dmx::client::ComPtr<IDispatch> first;
    hr = dmx::client::CreateObject(progId, classId, first);
    if (FAILED(hr)) {
      std::fprintf(stderr, "dmxhost: cannot create %s: %s\n", progId.c_str(), Describe(hr).c_str());
      status = kFailed;
    } else {
      // A person at a console answers the plug-ins' windows; otherwise the host does.
      dmx::host::StartScriptedWindows(stdout, _isatty(_fileno(stdin)) && _isatty(_fileno(stdout)));
      try {
        dmx::host::ScriptRunner runner(classId, std::move(first), stdout);
        runner.Run(script);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "dmxhost: %s\n", error.what());
        status = kFailed;
      }
    }
  }
  CoUninitialize();
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring command = argv[1];
  if (command == L"register" && argc == 3) return CallRegistration(argv[2], "DllRegisterServer");
  if (command == L"unregister" && argc == 3) {
    return CallRegistration(argv[2], "DllUnregisterServer");
  }
  if (command == L"run" && (argc == 3 || argc == 4)) {
    return Run(dmx::win32::Narrow(argv[2]), argc == 4 ? argv[3] : L"-");
  }
  return Usage();
}
