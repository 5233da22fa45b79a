// The outside libraries' names and the names of the functions the card plug-in binds.
#pragma once

#include "platform/outside_library.h"

namespace dmx::card::outside {

// Base names: the loader adds what the system's file names need.
inline constexpr const char* kPortIoLibrary = "dlportio";
inline constexpr const char* kUsbLibrary = "USBDMXVB";
inline constexpr const char* kCardLibrary = "dmxcrd32";

// The USB library's command function is exported with its stdcall decoration where there is one.
inline constexpr const char* kUsbCommandFunction =
    DMX_OUTSIDE_NAMES_DECORATED ? "_DasHardCommand@12" : "DasHardCommand";

inline constexpr const char* kReadPortFunction = "DlPortReadPortUchar";
inline constexpr const char* kWritePortFunction = "DlPortWritePortUchar";
inline constexpr const char* kCardInitFunction = "DMXINIT";
inline constexpr const char* kCardDriveFunction = "DMXDRIVE";
inline constexpr const char* kCardDrive2Function = "DMXDRIVE2";
inline constexpr const char* kCardSendFunction = "DMXSEND";

}  // namespace dmx::card::outside
