// The system's class registry, as a self-registering server writes it: keys with named values.
#pragma once

#include <string>
#include <vector>

namespace dmx::platform {

struct RegistryEntry {
  std::string key;   // a path with backslashes ("CLSID\{...}\InprocServer32")
  std::string name;  // empty: the key's default value
  std::string value;
};

class ClassRegistry {
 public:
  virtual ~ClassRegistry() = default;
  // Stores every value, creating keys as needed, or none of them: when one cannot be written,
  // raises RuntimeError and leaves the registry as it was, so a failed registration leaves no
  // half of itself behind.
  virtual void SetValues(const std::vector<RegistryEntry>& entries) = 0;
  // Removes the key with all its values and subkeys; a missing key is not an error.
  virtual void DeleteKey(const std::string& key) = 0;
  // The subkey below TypeLib\{id}\version\409 that names the library file on this system.
  virtual std::string TypeLibraryPlatform() const = 0;
  // After the keys: hands the type library embedded in `modulePath` to the system's own type
  // library service, where there is one; the keys alone are the whole record elsewhere.
  // Raises RuntimeError when the system refuses it.
  virtual void RegisterTypeLibrary(const std::string& modulePath) { (void)modulePath; }
  // Whether the system's other bitness has `key` in its own view of the classes: 64-bit Windows
  // keeps the class and interface keys apart for 32-bit programs and shares the rest. Never on
  // a system with one bitness.
  virtual bool OtherBitnessHas(const std::string& key) const {
    (void)key;
    return false;
  }
  // Removes the key from the other bitness's own view, as DeleteKey does from this one's. The
  // system's type library registration writes the interface key into both views, so the last
  // bitness to go takes it from both. Nothing on a system with one bitness.
  virtual void DeleteKeyForOtherBitness(const std::string& key) { (void)key; }
};

// The registry of the running user.
ClassRegistry& UserClassRegistry();

}  // namespace dmx::platform
