// The automation types: the system's own on Windows, ours elsewhere.
#pragma once

#if defined(_WIN32)
#include <oaidl.h>
#include <objbase.h>
#include <olectl.h>
#include <windows.h>
#else
#include "platform/posix/com_types.h"
#endif
