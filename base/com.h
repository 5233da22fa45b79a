// The automation types: the system's own on Windows, ours elsewhere.
#pragma once

#if defined(_WIN32)
#include <oaidl.h>
#include <objbase.h>
#include <olectl.h>
#include <windows.h>
#else
#include "base/com_types.h"
#endif
