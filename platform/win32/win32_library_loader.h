// Outside libraries on Windows: LoadLibraryExW with the full path in the plug-in's folder
// first, then the system's safe search (the program's folder, System32 and the folders added
// for libraries), never the current directory. The trace names the folder each library was
// taken from, or everywhere it was looked for.
#pragma once

#include <functional>
#include <string>

#include "platform/outside_library.h"

namespace dmx::win32 {

class Win32LibraryLoader final : public platform::LibraryLoader {
 public:
  // `trace` receives the system's reason when a library or function is missing.
  Win32LibraryLoader(std::wstring pluginFolder, std::function<void(const std::string&)> trace)
      : pluginFolder_(std::move(pluginFolder)), trace_(std::move(trace)) {}

  // `name` is the library's base name ("dlportio"); a name with an extension is taken as it is.
  std::unique_ptr<platform::OutsideLibrary> TryLoad(const std::string& name,
                                                    platform::LibrarySearch search) override;

 private:
  std::wstring pluginFolder_;
  std::function<void(const std::string&)> trace_;
};

// The file the system knows a library by: "dlportio" is "dlportio.dll".
std::string LibraryFileName(const std::string& name);

}  // namespace dmx::win32
