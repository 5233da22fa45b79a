// Files in the folder that holds the plug-in file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dmx::platform {

class ModuleFiles {
 public:
  virtual ~ModuleFiles() = default;
  // The folder of the plug-in file itself, without a trailing separator.
  virtual std::string Folder() = 0;
  virtual std::string Join(const std::string& folder, const std::string& fileName) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // The whole file; raises RuntimeError when it cannot be opened or read.
  virtual std::vector<std::uint8_t> Read(const std::string& path) = 0;
};

// The full path of the library this code is linked into.
std::string ThisModulePath();

}  // namespace dmx::platform
