// Strings, variants and class creation of the system's automation: declared by the system's
// headers on Windows, by the platform library's stand-in on Linux.
#pragma once

#include "base/com.h"

#if !defined(_WIN32)
#include "platform/posix_system/automation_functions.h"
#endif
