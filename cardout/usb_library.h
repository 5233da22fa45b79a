// The USB interface library: one command function for the USBDMX interfaces.
#pragma once

#include <cstdint>

#include "cardout/lazy_library.h"
#include "cardout/outside_library_names.h"

namespace dmx::cardout {

namespace usb_command {
inline constexpr std::int32_t kIdentify = 1;
inline constexpr std::int32_t kClose = 2;
inline constexpr std::int32_t kStart = 3;
inline constexpr std::int32_t kFrame = 4;
inline constexpr std::int32_t kKeepAlive = 5;
}  // namespace usb_command

// The identifications command 1 answers with.
namespace usb_id {
inline constexpr std::int32_t kUsbDmx1 = 1;
inline constexpr std::int32_t kUsbDmx2 = 11;
inline constexpr std::int32_t kOtherModel = 3;
}  // namespace usb_id

class UsbLibrary {
 public:
  explicit UsbLibrary(platform::LibraryLoader& loader) : library_(loader, outside::kUsbLibrary) {}

  std::int32_t DasHardCommand(std::int32_t command, std::int32_t parameter, std::uint8_t* buffer) {
    if (command_ == nullptr) command_ = library_.Bind<Function>(outside::kUsbCommandFunction);
    return command_(command, parameter, buffer);
  }

  // A command that carries no data: parameter 0 and a one-byte buffer holding 0.
  std::int32_t SimpleCommand(std::int32_t command) {
    std::uint8_t buffer = 0;
    return DasHardCommand(command, 0, &buffer);
  }

 private:
  using Function = std::int32_t(DMX_OUTSIDE_CALL*)(std::int32_t command, std::int32_t parameter,
                                                   std::uint8_t* buffer);

  LazyLibrary library_;
  Function command_ = nullptr;
};

}  // namespace dmx::cardout
