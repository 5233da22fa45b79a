// A folder of its own for a test, removed with everything in it afterwards as far as the system
// lets it: a library the loader keeps loaded stays behind until the process ends.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace dmx::test {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::wstring& name)
      : path_(std::filesystem::temp_directory_path() /
              (L"dmx-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name)) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The folder of the test program, where the build puts the test libraries it needs.
inline std::filesystem::path ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

// A folder of the build named by an environment variable the test runs with, else the test
// program's: DMX_BIN_DIR (the plug-ins as a user gets them) or DMX_SIM_DIR (the simulated machine
// with copies of the plug-ins beside its stand-ins and firmware).
inline std::filesystem::path BuildFolder(const wchar_t* variable) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(variable, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return ProgramFolder();
  return std::filesystem::path(path);
}
inline std::filesystem::path BinFolder() {
  return BuildFolder(L"DMX_BIN_DIR");
}
inline std::filesystem::path SimFolder() {
  return BuildFolder(L"DMX_SIM_DIR");
}

}  // namespace dmx::test
