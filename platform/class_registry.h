// The system's class registry, as a self-registering server writes it: keys with named values.
#pragma once

#include <string>

namespace dmx {

class ClassRegistry {
 public:
  virtual ~ClassRegistry() = default;
  // `key` is a path with backslashes ("CLSID\{...}\InprocServer32"); an empty name is the
  // key's default value. Raises RuntimeError when the registry cannot be written.
  virtual void SetValue(const std::string& key, const std::string& name,
                        const std::string& value) = 0;
  // Removes the key with all its values and subkeys; a missing key is not an error.
  virtual void DeleteKey(const std::string& key) = 0;
  // The subkey below TypeLib\{id}\version\0 that names the library file on this system.
  virtual std::string TypeLibraryPlatform() const = 0;
  // After the keys: hands the type library embedded in `modulePath` to the system's own type
  // library service, where there is one; the keys alone are the whole record elsewhere.
  // Raises RuntimeError when the system refuses it.
  virtual void RegisterTypeLibrary(const std::string& modulePath) { (void)modulePath; }
};

// The registry of the running user.
ClassRegistry& UserClassRegistry();

}  // namespace dmx
