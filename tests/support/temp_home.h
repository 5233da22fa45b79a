// A private home for the life of one test: HOME and the per-user base folders point into a fresh
// folder, removed afterwards, so tests that touch settings or the class registry can run side by
// side.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace dmx::test {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dmx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no folder " + pattern);
    root_ = pattern;
    // Deep enough that a name climbing out with ".." would still land inside `root_`.
    home_ = root_ / "home" / "user";
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // The folder for a test's own files; the home lies inside it.
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Settings() const { return home_ / "config" / "dmx-output-plugins"; }
  std::filesystem::path Data() const { return home_ / "data" / "dmx-output-plugins"; }

  // Every file below the root, as paths relative to it.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (!entry.is_directory()) files.insert(entry.path().lexically_relative(root_).string());
    }
    return files;
  }

  static std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path home_;
};

// The folder with the built programs, plug-ins and platform library: what a user gets.
inline std::string BinDir() {
  const char* dir = std::getenv("DMX_BIN_DIR");
  return dir != nullptr ? dir : ".";
}

// The simulated machine: the stand-ins for the vendor libraries, the firmware files and copies
// of the plug-ins beside them, in sim-bin/ beside bin/.
inline std::string SimDir() {
  return BinDir() + "/../sim-bin";
}

}  // namespace dmx::test
