// Everything a plug-in's core reaches outside itself, handed to it when its module is created.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/number_format.h"
#include "platform/clock.h"
#include "platform/device_drivers.h"
#include "platform/module_files.h"
#include "platform/outside_library.h"
#include "platform/periodic_timer.h"
#include "platform/settings_store.h"
#include "platform/udp_socket.h"
#include "platform/ui_service.h"

namespace dmx::platform {

class Platform {
 public:
  virtual ~Platform() = default;

  virtual SettingsStore& Settings() = 0;
  virtual UiService& Ui() = 0;
  // The user's decimal and digit-grouping separators, for numeric text.
  virtual base::NumberFormat UserNumberFormat() = 0;
  virtual std::unique_ptr<UdpSocket> CreateUdpSocket(const UdpSocketSettings& settings,
                                                     UdpSocket::ReceiveHandler onReceive) = 0;
  virtual std::unique_ptr<PeriodicTimer> CreateTimer(std::uint32_t periodMilliseconds,
                                                     std::function<void()> onTick) = 0;
  virtual LibraryLoader& Libraries() = 0;
  virtual DeviceDrivers& Drivers() = 0;
  virtual Clock& Time() = 0;
  virtual ModuleFiles& Files() = 0;
  // Diagnostics for a person looking for the cause of a problem; off unless asked for.
  virtual void Trace(const std::string& text) = 0;
};

// The platform of the system the plug-in was built for.
std::unique_ptr<Platform> CreatePlatform();

}  // namespace dmx::platform
