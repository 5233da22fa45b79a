// A fresh folder for one test, removed afterwards, with the per-user base folders pointed into
// it, so tests that touch settings or the class registry can run side by side.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace dmx::test {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    gchar* made = g_dir_make_tmp("dmx-test-XXXXXX", nullptr);
    EXPECT_NE(made, nullptr);
    root_ = made != nullptr ? made : "/nonexistent";
    g_free(made);
    // Deep enough that a name climbing out with ".." would still land inside `root_`.
    home_ = root_ / "home" / "user";
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path ConfigFolder() const { return home_ / "config" / "dmx-output-plugins"; }
  std::filesystem::path DataFolder() const { return home_ / "data" / "dmx-output-plugins"; }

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

}  // namespace dmx::test
