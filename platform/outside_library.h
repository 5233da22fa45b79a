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

#include <memory>
#include <string>

namespace dmx {

class OutsideLibrary {
 public:
  virtual ~OutsideLibrary() = default;
  // The function's address; raises RuntimeError 453 when the library has no such function.
  virtual void* Bind(const std::string& function) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // `baseName` is the library's name without the system's prefix and suffix ("dlportio" is
  // libdlportio.so on Linux, dlportio.dll on Windows). Searches the plug-in's own folder, then
  // the system's standard places, never the current directory; raises RuntimeError 48 when the
  // library cannot be loaded.
  virtual std::unique_ptr<OutsideLibrary> Load(const std::string& baseName) = 0;
};

}  // namespace dmx
