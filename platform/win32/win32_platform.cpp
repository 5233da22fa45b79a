// The Windows platform a plug-in gets: its own hidden window (created at the first timer or
// socket, on the host's thread), settings in the registry, sockets (when the plug-in links them),
// outside libraries from its folder, and the system's message boxes.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/win32/locale_number_format.h"
#include "platform/win32/message_window.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/socket_factory.h"
#include "platform/win32/this_module.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_device_drivers.h"
#include "platform/win32/win32_library_loader.h"
#include "platform/win32/win32_module_files.h"
#include "platform/win32/win32_user_interface.h"
#include "platform/win32/window_timer.h"

namespace dmx::platform {
namespace {

bool TraceRequested() {
  wchar_t value[4] = {};
  const DWORD length = GetEnvironmentVariableW(L"DMXOUT_TRACE", value, 4);
  return length > 0;
}

class Win32Platform final : public Platform {
 public:
  Win32Platform()
      : tracing_(TraceRequested()),
        numberFormat_(win32::LocaleNumberFormat()),
        libraries_(win32::FolderOf(win32::ThisModuleWidePath()),
                   [this](const std::string& text) { Trace(text); }) {}

  SettingsStore& Settings() override { return settings_; }
  UiService& Ui() override { return ui_; }
  base::NumberFormat UserNumberFormat() override { return numberFormat_; }

  std::unique_ptr<UdpSocket> CreateUdpSocket(const UdpSocketSettings& settings,
                                             UdpSocket::ReceiveHandler onReceive) override {
    return win32::CreateSocket(Window(), settings, std::move(onReceive), clock_,
                               [this](const std::string& text) { Trace(text); });
  }

  std::unique_ptr<PeriodicTimer> CreateTimer(std::uint32_t periodMilliseconds,
                                             std::function<void()> onTick) override {
    return std::make_unique<win32::WindowTimer>(Window(), periodMilliseconds, std::move(onTick),
                                                [this](const std::string& text) { Trace(text); });
  }

  LibraryLoader& Libraries() override { return libraries_; }
  DeviceDrivers& Drivers() override { return drivers_; }
  Clock& Time() override { return clock_; }
  ModuleFiles& Files() override { return files_; }

  // To a debugger (or a viewer of debug output) and to standard error, for a console host.
  void Trace(const std::string& text) override {
    if (!tracing_) return;
    const std::string line = "dmxout: " + text;
    OutputDebugStringW(win32::Widen(line + "\n").c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }

 private:
  // The module's frmMain, on the thread that first needs it: the host's.
  win32::MessageWindow& Window() {
    if (!window_) window_ = std::make_unique<win32::MessageWindow>();
    return *window_;
  }

  bool tracing_;
  base::NumberFormat numberFormat_;
  win32::RegistrySettingsStore settings_;
  win32::Win32UserInterface ui_;
  win32::Win32ModuleFiles files_;
  win32::Win32LibraryLoader libraries_;
  win32::Win32DeviceDrivers drivers_;
  win32::Win32Clock clock_;
  // The timers and sockets made on it belong to the module, which goes before its platform.
  std::unique_ptr<win32::MessageWindow> window_;
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace dmx::platform
