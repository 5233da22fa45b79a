// Outside libraries loaded by name and bound function by function.
#pragma once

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
  // Searches the plug-in's own folder, then the system's standard places, never the current
  // directory; raises RuntimeError 48 when the library cannot be loaded.
  virtual std::unique_ptr<OutsideLibrary> Load(const std::string& name) = 0;
};

}  // namespace dmx
