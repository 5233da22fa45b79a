// The module (DLL or EXE) this code is linked into, whichever program loaded it.
#pragma once

#include <windows.h>

#include <string>

namespace dmx::win32 {

// Found from an address inside this module, so a plug-in gets its own DLL, not the host's EXE.
HMODULE ThisModuleHandle();

// The module's full path; empty when the system cannot tell.
std::wstring ThisModuleWidePath();

// The folder part of a path, without the trailing separator ("" when there is none).
std::wstring FolderOf(const std::wstring& path);

}  // namespace dmx::win32
