// The outside libraries' names, where each is looked for, and the names of the functions the
// card plug-in binds.
#pragma once

#include <array>

#include "platform/outside_library.h"

namespace dmx::cardout::outside {

// One place a library may be taken from: its base name (the loader adds what the system's file
// names need) and where it is looked for.
struct LibraryChoice {
  const char* baseName;
  platform::LibrarySearch search;
};

// The port library: the one the interfaces were made for first, found as the other libraries
// are; where the system has one, the library with a driver that loads on 64-bit Windows, and
// that only from the plug-in's own folder, so a copy another program left in a system folder is
// never taken for it. The first one there is taken.
#if defined(DMX_OUTSIDE_INPOUT_LIBRARY)
inline constexpr std::array<LibraryChoice, 2> kPortIoLibraries = {{
    {"dlportio", platform::LibrarySearch::kPluginFolderThenSystem},
    {DMX_OUTSIDE_INPOUT_LIBRARY, platform::LibrarySearch::kPluginFolderOnly},
}};
#else
inline constexpr std::array<LibraryChoice, 1> kPortIoLibraries = {{
    {"dlportio", platform::LibrarySearch::kPluginFolderThenSystem},
}};
#endif
inline constexpr const char* kUsbLibrary = "USBDMXVB";
inline constexpr const char* kCardLibrary = "dmxcrd32";

// The USB library's command function is exported with its stdcall decoration where there is one.
inline constexpr const char* kUsbCommandFunction =
    DMX_OUTSIDE_NAMES_DECORATED ? "_DasHardCommand@12" : "DasHardCommand";

inline constexpr const char* kReadPortFunction = "DlPortReadPortUchar";
inline constexpr const char* kWritePortFunction = "DlPortWritePortUchar";
// Only a port library that installs its driver itself has it; false until that driver runs.
inline constexpr const char* kPortDriverOpenFunction = "IsInpOutDriverOpen";
inline constexpr const char* kCardInitFunction = "DMXINIT";
inline constexpr const char* kCardDriveFunction = "DMXDRIVE";
inline constexpr const char* kCardDrive2Function = "DMXDRIVE2";
inline constexpr const char* kCardSendFunction = "DMXSEND";

}  // namespace dmx::cardout::outside
