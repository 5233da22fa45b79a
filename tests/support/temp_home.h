// A private home for settings and class registrations, for the life of one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dmx::test {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dmxtest-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  std::filesystem::path Settings() const { return root_ / "config" / "dmx-output-plugins"; }
  std::filesystem::path Data() const { return root_ / "data" / "dmx-output-plugins"; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The folder with the built programs and libraries.
inline std::string BinDir() {
  const char* dir = std::getenv("DMX_BIN_DIR");
  return dir != nullptr ? dir : ".";
}

}  // namespace dmx::test
