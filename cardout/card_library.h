// The PC-card / PCI interface library: initialisation and frames by card address.
#pragma once

#include <cstdint>

#include "cardout/lazy_library.h"
#include "cardout/outside_library_names.h"

namespace dmx::cardout {

class CardLibrary {
 public:
  explicit CardLibrary(platform::LibraryLoader& loader) : library_(loader, outside::kCardLibrary) {}

  void DMXINIT(std::int32_t* cardAddress, std::int32_t* a, std::int32_t* b) {
    Call(init_, outside::kCardInitFunction, cardAddress, a, b);
  }
  void DMXDRIVE(std::int32_t* cardAddress, std::int32_t* a, std::int32_t* b) {
    Call(drive_, outside::kCardDriveFunction, cardAddress, a, b);
  }
  void DMXDRIVE2(std::int32_t* cardAddress, std::int32_t* a, std::int32_t* b) {
    Call(drive2_, outside::kCardDrive2Function, cardAddress, a, b);
  }
  // `levels`: 512 consecutive values, channel 1 first.
  void DMXSEND(std::int32_t* cardAddress, std::int32_t* levels) {
    // A raising Bind leaves send_ null, so the next frame tries the binding again.
    if (send_ == nullptr) send_ = library_.Bind<SendFunction>(outside::kCardSendFunction);
    send_(cardAddress, levels);
  }

 private:
  using SetupFunction = void(DMX_OUTSIDE_CALL*)(std::int32_t*, std::int32_t*, std::int32_t*);
  using SendFunction = void(DMX_OUTSIDE_CALL*)(std::int32_t*, std::int32_t*);

  // `cached` refers to the member of the function being called, so a binding found here is kept
  // for that function alone.
  void Call(SetupFunction& cached, const char* name, std::int32_t* cardAddress, std::int32_t* a,
            std::int32_t* b) {
    if (cached == nullptr) cached = library_.Bind<SetupFunction>(name);
    cached(cardAddress, a, b);
  }

  // The cached pointers lead into this library and are usable only while it stays loaded.
  LazyLibrary library_;
  SetupFunction init_ = nullptr;
  SetupFunction drive_ = nullptr;
  SetupFunction drive2_ = nullptr;
  SendFunction send_ = nullptr;
};

}  // namespace dmx::cardout
