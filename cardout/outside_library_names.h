// The outside libraries' file names, function names and calling convention on this system.
#pragma once

#if defined(_WIN32)
#define DMX_OUTSIDE_CALL __stdcall
#else
#define DMX_OUTSIDE_CALL
#endif

namespace dmx::card::outside {

#if defined(_WIN32)
inline constexpr const char* kPortIoLibrary = "dlportio.dll";
inline constexpr const char* kUsbLibrary = "USBDMXVB.DLL";
inline constexpr const char* kUsbCommandFunction = "_DasHardCommand@12";
inline constexpr const char* kCardLibrary = "dmxcrd32.dll";
#else
inline constexpr const char* kPortIoLibrary = "libdlportio.so";
inline constexpr const char* kUsbLibrary = "libUSBDMXVB.so";
inline constexpr const char* kUsbCommandFunction = "DasHardCommand";
inline constexpr const char* kCardLibrary = "libdmxcrd32.so";
#endif

inline constexpr const char* kReadPortFunction = "DlPortReadPortUchar";
inline constexpr const char* kWritePortFunction = "DlPortWritePortUchar";
inline constexpr const char* kCardInitFunction = "DMXINIT";
inline constexpr const char* kCardDriveFunction = "DMXDRIVE";
inline constexpr const char* kCardDrive2Function = "DMXDRIVE2";
inline constexpr const char* kCardSendFunction = "DMXSEND";

}  // namespace dmx::card::outside
