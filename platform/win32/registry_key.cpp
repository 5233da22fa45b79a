/*
 * Owns one registry handle and moves UTF-8 text through it as UTF-16. The two static functions
 * open a key with just the access their purpose needs, and the resulting object reads or writes
 * values on it. System codes are handed back, not thrown, and a missing key or value counts as
 * success with an empty result, so a caller checks the status first and the result second.
 */
#include "platform/win32/registry_key.h"

#include <vector>

#include "platform/win32/wide_text.h"

namespace dmx::win32 {

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    // The key held so far is closed before the other's handle is taken over; clearing the source
    // then keeps its destructor from closing that handle again.
    Reset();
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

void RegistryKey::Reset() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
}

RegistryKey RegistryKey::OpenForReading(HKEY root, const std::string& path, LONG& status) {
  HKEY key = nullptr;
  status = RegOpenKeyExW(root, WidenKeepingSurrogates(path).c_str(), 0, KEY_QUERY_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
    status = ERROR_SUCCESS;
    return {};
  }
  return status == ERROR_SUCCESS ? RegistryKey(key) : RegistryKey();
}

// Opens the key if it already exists. The handle has write access only, so ReadText on it would be
// refused.
RegistryKey RegistryKey::Create(HKEY root, const std::string& path, LONG& status) {
  HKEY key = nullptr;
  status = RegCreateKeyExW(root, WidenKeepingSurrogates(path).c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
  return status == ERROR_SUCCESS ? RegistryKey(key) : RegistryKey();
}

std::optional<std::string> RegistryKey::ReadText(const std::string& name, LONG& status) const {
  const std::wstring wideName = Widen(name);
  std::vector<wchar_t> data(64);
  for (;;) {
    DWORD type = 0;
    auto size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_MORE_DATA) {
      // The size is in bytes: a value of 200 bytes does not fit the first 64 units and gets 101,
      // the extra one covering an odd byte count. The loop asks again because the value may have
      // grown meanwhile.
      data.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status == ERROR_FILE_NOT_FOUND) {
      status = ERROR_SUCCESS;
      return std::nullopt;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // The status stays ERROR_SUCCESS here, so another type looks like a missing value to the
    // caller.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The stored data need not end with its terminator, and may hold one before its end.
    std::wstring_view text(data.data(), size / sizeof(wchar_t));
    if (const auto end = text.find(L'\0'); end != std::wstring_view::npos)
      text = text.substr(0, end);
    return Narrow(text);
  }
}

LONG RegistryKey::WriteText(const std::string& name, const std::string& value) const {
  const std::wstring wide = Widen(value);
  // Bytes including the terminator: "abc" is stored as 8.
  const auto size = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key_, Widen(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wide.c_str()), size);
}

}  // namespace dmx::win32
