// A DLL whose only job is to tell where it was loaded from, for the module-folder tests.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform/win32/this_module.h"
#include "platform/win32/win32_module_files.h"

extern "C" __declspec(dllexport) int ProbeModuleFolder(wchar_t* buffer, int capacity) {
  const std::wstring folder = dmx::win32::FolderOf(dmx::win32::ThisModuleWidePath());
  if (static_cast<int>(folder.size()) >= capacity) return -1;
  std::wmemcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<int>(folder.size());
}

// The folder as the plug-in's file service gives it, UTF-8.
extern "C" __declspec(dllexport) int ProbeFilesFolder(char* buffer, int capacity) {
  const std::string folder = dmx::win32::Win32ModuleFiles().Folder();
  if (static_cast<int>(folder.size()) >= capacity) return -1;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<int>(folder.size());
}

// A function to bind by name.
extern "C" __declspec(dllexport) int ProbeAnswer() {
  return 42;
}
