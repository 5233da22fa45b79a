#include "platform/win32/win32_library_loader.h"

#include <windows.h>

#include "base/runtime_error.h"
#include "platform/win32/this_module.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

// The handle is never freed: a library is unloaded with the plug-in at the earliest, and
// FreeLibrary then would run under the loader lock, which it must not.
class Win32Library final : public platform::OutsideLibrary {
 public:
  Win32Library(HMODULE module, std::string name, std::function<void(const std::string&)> trace)
      : module_(module), name_(std::move(name)), trace_(std::move(trace)) {}

  const std::string& FileName() const override { return name_; }

  void* TryBind(const std::string& function) override {
    return reinterpret_cast<void*>(GetProcAddress(module_, function.c_str()));
  }

  void* Bind(const std::string& function) override {
    FARPROC address = GetProcAddress(module_, function.c_str());
    if (address == nullptr) {
      if (trace_) {
        trace_("GetProcAddress " + function + " in " + name_ + ": " +
               SystemMessage(GetLastError(), function));
      }
      throw base::DllEntryPointError(function, name_);
    }
    return reinterpret_cast<void*>(address);
  }

 private:
  HMODULE module_;
  std::string name_;
  std::function<void(const std::string&)> trace_;
};

// A library by its full path; its own dependencies are looked for next to it and in the safe
// places, never in the current directory. A system without the safe-search flags refuses them
// as an invalid parameter; there the older search that starts next to the library is used.
HMODULE LoadByPath(const std::wstring& path) {
  HMODULE module = LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return module;
}

// A library by its name alone, in the program's folder, System32 and the folders added for
// libraries; without the safe-search flags, in System32 alone.
HMODULE LoadBySafeSearch(const std::wstring& name) {
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    module = LoadByPath(std::wstring(system, length) + L"\\" + name);
  }
  return module;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The library as the system took it; the trace gets the folder it came from.
std::unique_ptr<platform::OutsideLibrary> Taken(
    HMODULE module, const std::string& fileName,
    const std::function<void(const std::string&)>& trace) {
  if (trace) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    while (length == path.size()) {
      path.resize(path.size() * 2);
      length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    }
    path.resize(length);
    trace("library " + fileName + " taken from " + Narrow(FolderOf(path)));
  }
  return std::make_unique<Win32Library>(module, fileName, trace);
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
  const auto lastPart = name.find_last_of("\\/");
  const auto dot = name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1);
  return dot == std::string::npos ? name + ".dll" : name;
}

std::unique_ptr<platform::OutsideLibrary> Win32LibraryLoader::TryLoad(
    const std::string& name, platform::LibrarySearch search) {
  const std::string fileName = LibraryFileName(name);
  const std::wstring wideName = Widen(fileName);
  std::string reasons;
  if (!pluginFolder_.empty()) {
    const std::wstring path = pluginFolder_ + L"\\" + wideName;
    if (HMODULE module = LoadByPath(path)) return Taken(module, fileName, trace_);
    reasons = Narrow(path) + ": " + SystemMessage(GetLastError(), Narrow(path));
    if (FileExists(path)) {
      // The plug-in's own copy exists but cannot be loaded: do not go looking for another.
      if (trace_) trace_("LoadLibraryExW " + reasons);
      throw base::DllLoadError();
    }
  }
  if (search == platform::LibrarySearch::kPluginFolderThenSystem) {
    if (HMODULE module = LoadBySafeSearch(wideName)) return Taken(module, fileName, trace_);
    reasons += "; " + fileName + ": " + SystemMessage(GetLastError(), fileName);
  }
  if (trace_) trace_("LoadLibraryExW " + reasons);
  return nullptr;
}

}  // namespace dmx::win32
