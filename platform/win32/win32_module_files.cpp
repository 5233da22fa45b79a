#include "platform/win32/win32_module_files.h"

#include <windows.h>

#include "base/runtime_error.h"
#include "platform/win32/this_module.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

base::RuntimeError AccessError(const std::string& path, DWORD code) {
  return base::PathFileAccessError("'" + path + "': " + SystemMessage(code, path));
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::string Win32ModuleFiles::Folder() {
  const std::wstring folder = FolderOf(ThisModuleWidePath());
  // An empty result would make Join yield "\name", the root of the current drive; "." keeps it
  // relative.
  return folder.empty() ? std::string(".") : Narrow(folder);
}

bool Win32ModuleFiles::Exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // A folder counts as absent, and so does a path whose attributes cannot be read.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::vector<std::uint8_t> Win32ModuleFiles::Read(const std::string& path) {
  FileHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) throw AccessError(path, GetLastError());
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> chunk(65536);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
      throw AccessError(path, GetLastError());
    }
    // Success with zero bytes marks the end: a 70000-byte file arrives as 65536, 4464, then 0.
    if (read == 0) break;
    data.insert(data.end(), chunk.data(), chunk.data() + read);
  }
  return data;
}

}  // namespace dmx::win32
