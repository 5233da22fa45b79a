// An open registry key, closed when it goes out of scope, with the few operations the settings
// store needs. Paths are UTF-8 with backslashes between the keys; a lone surrogate kept as
// base/utf.h keeps it names the key that has it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace dmx::win32 {

class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() { Reset(); }
  RegistryKey(RegistryKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY Get() const { return key_; }

  // The key for reading; an empty RegistryKey when it does not exist. Other failures (access
  // denied) return their system code through `status`.
  static RegistryKey OpenForReading(HKEY root, const std::string& path, LONG& status);
  // The key for writing, created with every missing key on the way; `status` as above.
  static RegistryKey Create(HKEY root, const std::string& path, LONG& status);

  // A text value (REG_SZ, or REG_EXPAND_SZ as stored, unexpanded); nothing when the value does
  // not exist or holds another type. Other failures return their code through `status`.
  std::optional<std::string> ReadText(const std::string& name, LONG& status) const;
  // Stores `value` as REG_SZ; the system's code (ERROR_SUCCESS when done).
  LONG WriteText(const std::string& name, const std::string& value) const;

 private:
  void Reset();

  HKEY key_ = nullptr;
};

}  // namespace dmx::win32
