// Files next to the plug-in on Linux.
#pragma once

#include "platform/module_files.h"

namespace dmx::posix {

class PosixModuleFiles final : public platform::ModuleFiles {
 public:
  std::string Folder() override;
  std::string Join(const std::string& folder, const std::string& fileName) override {
    return folder + "/" + fileName;
  }
  bool Exists(const std::string& path) override;
  std::vector<std::uint8_t> Read(const std::string& path) override;
};

}  // namespace dmx::posix
