// What a library makes visible to the programs and libraries that load it.
//
// Built with hidden visibility, a library exports only what carries one of these. On Windows a
// module definition file names the exports, so the macros are empty there.
#pragma once

#if defined(_WIN32)
#define DMX_EXPORT_DEFAULT
#else
#define DMX_EXPORT_DEFAULT __attribute__((visibility("default")))
#endif

// Functions of the Linux platform library, visible to every library that links it.
#define DMX_PLATFORM_API DMX_EXPORT_DEFAULT

// The entry points of an in-process server.
#define DMX_SERVER_EXPORT DMX_EXPORT_DEFAULT

// Functions an outside library offers by name (the vendor libraries and their stand-ins).
#define DMX_LIBRARY_EXPORT DMX_EXPORT_DEFAULT
