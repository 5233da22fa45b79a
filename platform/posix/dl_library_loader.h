// Outside libraries on Linux: dlopen from the plug-in's folder, then the standard search path;
// the trace names the folder each library was taken from, or everywhere it was looked for.
#pragma once

#include <functional>
#include <string>

#include "platform/outside_library.h"

namespace dmx::posix {

class DlLibraryLoader final : public platform::LibraryLoader {
 public:
  // `trace` receives the system's reason when a library or function is missing.
  DlLibraryLoader(std::string pluginFolder, std::function<void(const std::string&)> trace)
      : pluginFolder_(std::move(pluginFolder)), trace_(std::move(trace)) {}

  std::unique_ptr<platform::OutsideLibrary> TryLoad(const std::string& baseName,
                                                    platform::LibrarySearch search) override;

 private:
  // `folder`: where it was found, for the trace.
  std::unique_ptr<platform::OutsideLibrary> Taken(void* handle, const std::string& name,
                                                  const std::string& folder);

  std::string pluginFolder_;
  std::function<void(const std::string&)> trace_;
};

// The file the dynamic linker knows a library by: "dlportio" is "libdlportio.so".
std::string LibraryFileName(const std::string& baseName);

}  // namespace dmx::posix
