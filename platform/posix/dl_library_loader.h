// Outside libraries on Linux: dlopen from the plug-in's folder, then the standard search path.
#pragma once

#include <functional>
#include <string>

#include "platform/outside_library.h"

namespace dmx::posix {

class DlLibraryLoader final : public LibraryLoader {
 public:
  // `trace` receives the system's reason when a library or function is missing.
  DlLibraryLoader(std::string pluginFolder, std::function<void(const std::string&)> trace)
      : pluginFolder_(std::move(pluginFolder)), trace_(std::move(trace)) {}

  std::unique_ptr<OutsideLibrary> Load(const std::string& baseName) override;

 private:
  std::string pluginFolder_;
  std::function<void(const std::string&)> trace_;
};

// The file the dynamic linker knows a library by: "dlportio" is "libdlportio.so".
std::string LibraryFileName(const std::string& baseName);

}  // namespace dmx::posix
