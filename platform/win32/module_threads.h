// The threads that hold this module loaded, known by their handles until they have ended.
#pragma once

#include <windows.h>

#include "platform/module_threads.h"

namespace dmx::win32 {

// Takes over `thread`, the handle of a thread that holds a reference on this module and lets
// go of it as it ends (FreeLibraryAndExitThread).
void KeepModuleThread(HANDLE thread);

}  // namespace dmx::win32
