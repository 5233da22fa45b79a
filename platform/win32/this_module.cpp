#include "platform/win32/this_module.h"

#include "platform/module_files.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {

HMODULE ThisModuleHandle() {
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT: asking must not keep the plug-in loaded.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ThisModuleHandle), &module)) {
    return nullptr;
  }
  return module;
}

std::wstring ThisModuleWidePath() {
  HMODULE module = ThisModuleHandle();
  if (module == nullptr) return {};
  // Paths may be longer than MAX_PATH; the system says so by filling the buffer completely.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::wstring FolderOf(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

}  // namespace dmx::win32

namespace dmx::platform {

std::string ThisModulePath() {
  return win32::Narrow(win32::ThisModuleWidePath());
}

}  // namespace dmx::platform
