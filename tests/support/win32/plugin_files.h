// The two plug-in files as built, with what each must declare about itself.
#pragma once

#include <windows.h>

#include <string>

#include "cardout/identity.h"
#include "contract/server_identity.h"
#include "netout/identity.h"

namespace dmx::test {

struct PluginFile {
  const wchar_t* fileName;
  const contract::ServerIdentity* identity;
  const char* productName;
  const char* version;  // file and product version
  WORD build;           // the last part of the numeric version
  const char* internalName;
  const wchar_t* channelName;  // SetChannel's parameter names as recorded
  const wchar_t* valueName;
  const char* displayName;  // what PluginName answers
};

inline const PluginFile kPluginFiles[] = {
    {L"Veltrano.out.dll", &cardout::kIdentity, "Veltrano DMX Interface", "1.00.0027", 27,
     "Veltrano.out", L"Channel", L"VALUE", "Veltrano Universaltreiber"},
    {L"Scenara.out.dll", &netout::kIdentity, "Scenara Interface", "1.00.0005", 5, "Scenara.out",
     L"channel", L"value", "Scenara Interface"},
};

// The full path of `fileName` in the build's bin/ folder, where the plug-ins are built: the
// folder DMX_BIN_DIR names.
inline std::wstring InBinFolder(const wchar_t* fileName) {
  wchar_t folder[MAX_PATH * 4] = {};
  const DWORD length = GetEnvironmentVariableW(L"DMX_BIN_DIR", folder, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return fileName;
  return std::wstring(folder, length) + L"\\" + fileName;
}

}  // namespace dmx::test
