// Outside libraries loaded by name and bound function by function.
#pragma once

// How the outside libraries' functions are called, and whether their export names carry the
// calling convention's decoration ("_Name@12"), as 32-bit Windows' stdcall gives them.
#if defined(_WIN32) && !defined(_WIN64)
#define DMX_OUTSIDE_CALL __stdcall
#define DMX_OUTSIDE_NAMES_DECORATED 1
#else
#define DMX_OUTSIDE_CALL
#define DMX_OUTSIDE_NAMES_DECORATED 0
#endif

// The port library that 64-bit Windows has a signed driver for, in the build's bitness; none
// elsewhere.
#if defined(_WIN64)
#define DMX_OUTSIDE_INPOUT_LIBRARY "inpoutx64"
#elif defined(_WIN32)
#define DMX_OUTSIDE_INPOUT_LIBRARY "inpout32"
#endif

#include <memory>
#include <string>

#include "base/runtime_error.h"

namespace dmx::platform {

class OutsideLibrary {
 public:
  virtual ~OutsideLibrary() = default;
  // The file it was loaded from, without its folder ("inpout32.dll", "libdlportio.so").
  virtual const std::string& FileName() const = 0;
  // The function's address; raises RuntimeError 453 when the library has no such function.
  virtual void* Bind(const std::string& function) = 0;
  // The function's address, or nullptr: for a function that only some libraries of a kind have.
  virtual void* TryBind(const std::string& function) = 0;
};

enum class LibrarySearch {
  kPluginFolderThenSystem,  // the plug-in's own folder, then the system's standard places
  kPluginFolderOnly,
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // `baseName` is the library's name without the system's prefix and suffix ("dlportio" is
  // libdlportio.so on Linux, dlportio.dll on Windows). Never looks in the current directory.
  // Returns nullptr when the library is in none of the places searched; raises RuntimeError 48
  // when the plug-in's folder has it but it cannot be loaded (no other copy is looked for then).
  // What was looked for, and where a library was taken from, goes to the trace.
  virtual std::unique_ptr<OutsideLibrary> TryLoad(const std::string& baseName,
                                                  LibrarySearch search) = 0;

  // The plug-in's folder, then the system's places; raises RuntimeError 48 when it is in neither.
  std::unique_ptr<OutsideLibrary> Load(const std::string& baseName) {
    auto library = TryLoad(baseName, LibrarySearch::kPluginFolderThenSystem);
    if (!library) throw base::DllLoadError();
    return library;
  }
};

}  // namespace dmx::platform
