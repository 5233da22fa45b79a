// dmxhost.exe: the reference host on Windows. The same commands and script language as on
// Linux, on the system's own COM: registration as regsvr32 does it, creation by programmatic
// identifier, calls by name, and the thread's message loop between and inside the statements.
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "client/object_creation.h"
#include "dmx_version.h"
#include "host/host_command.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "host/status_text.h"
#include "host/win32/scripted_windows.h"
#include "platform/win32/wide_text.h"

namespace {

using dmx::host::DescribeStatus;
using dmx::host::Fail;
using dmx::host::kFailed;
using dmx::host::Usage;

std::string DescribeLastError() {
  return DescribeStatus(HRESULT_FROM_WIN32(GetLastError()));
}

// The programmatic identifiers of the classes in the type library of the file at `path`: the
// library's name and the class's, as registration records them.
std::vector<std::string> ProgIdsIn(const wchar_t* path) {
  std::vector<std::string> progIds;
  dmx::base::ComPtr<ITypeLib> library;
  if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library))) return progIds;
  BSTR libraryName = nullptr;
  if (SUCCEEDED(library->GetDocumentation(-1, &libraryName, nullptr, nullptr, nullptr))) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
      TYPEKIND kind{};
      BSTR className = nullptr;
      if (SUCCEEDED(library->GetTypeInfoType(i, &kind)) && kind == TKIND_COCLASS &&
          SUCCEEDED(library->GetDocumentation(static_cast<INT>(i), &className, nullptr, nullptr,
                                              nullptr))) {
        progIds.push_back(dmx::win32::Narrow(libraryName) + "." + dmx::win32::Narrow(className));
      }
      SysFreeString(className);
    }
  }
  SysFreeString(libraryName);
  return progIds;
}

// As regsvr32 does: the full path, the library's own folder searched for what it imports, the
// system's COM initialised around the call.
int CallRegistration(const std::wstring& file, bool registering) {
  const char* entryPoint = registering ? "DllRegisterServer" : "DllUnregisterServer";
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(file.c_str(), MAX_PATH * 4, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) {
    return Fail(kFailed, dmx::win32::Narrow(file) + ": " + DescribeLastError());
  }
  const std::string path = dmx::win32::Narrow(full);
  HMODULE library = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    return Fail(kFailed,
                "cannot load " + path + ": " + dmx::win32::SystemMessage(GetLastError(), path));
  }
  FARPROC found = GetProcAddress(library, entryPoint);
  if (found == nullptr) {
    FreeLibrary(library);
    return Fail(kFailed, path + " has no entry point " + entryPoint);
  }
  using Entry = HRESULT(STDAPICALLTYPE*)();
  HRESULT initialized = OleInitialize(nullptr);
  HRESULT hr = reinterpret_cast<Entry>(reinterpret_cast<void*>(found))();
  if (SUCCEEDED(initialized)) OleUninitialize();
  FreeLibrary(library);
  if (FAILED(hr)) {
    return Fail(kFailed,
                std::string(entryPoint) + " of " + path + " failed: " + DescribeStatus(hr));
  }
  dmx::host::ReportRegistration(registering, ProgIdsIn(full), path);
  return 0;
}

int Run(const std::string& progId, const std::wstring& scriptPath) {
  const auto script = dmx::host::ReadScript(scriptPath, scriptPath == L"-");
  if (!script) return dmx::host::kUsage;

  // The plug-ins are apartment-threaded: created and called on this thread, which runs the
  // message loop their windows and timers need.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    return Fail(kFailed, "cannot initialise COM: " + DescribeStatus(hr));
  }
  int status = 0;
  {
    CLSID classId{};
    dmx::base::ComPtr<IDispatch> first;
    hr = dmx::client::CreateObject(progId, classId, first);
    if (FAILED(hr)) {
      std::string message = "cannot create " + progId + ": " + DescribeStatus(hr);
      if (dmx::host::IsNotRegistered(hr)) message += "; " + dmx::host::NotRegisteredHint();
      status = Fail(kFailed, message);
    } else {
      // A person at a console answers the plug-ins' windows; otherwise the host does.
      dmx::host::StartScriptedWindows(stdout, _isatty(_fileno(stdin)) && _isatty(_fileno(stdout)));
      try {
        dmx::host::ScriptRunner runner(classId, std::move(first), stdout);
        runner.Run(*script);
      } catch (const std::exception& error) {
        status = Fail(kFailed, error.what());
      }
      dmx::host::StopScriptedWindows();
    }
  }
  CoUninitialize();
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring command = argv[1];
  if (command == L"--version" && argc == 2) return std::printf("dmxhost %s\n", DMX_VERSION) < 0;
  if ((command == L"--help" || command == L"-h") && argc == 2) return dmx::host::Help();
  if (command == L"register" && argc == 3) return CallRegistration(argv[2], true);
  if (command == L"unregister" && argc == 3) return CallRegistration(argv[2], false);
  if (command == L"run" && (argc == 3 || argc == 4)) {
    return Run(dmx::win32::Narrow(argv[2]), argc == 4 ? argv[3] : L"-");
  }
  return Usage();
}
