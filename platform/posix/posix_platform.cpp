// The Linux platform a plug-in gets: its own settings store, sockets, timers and bindings; the
// user interface of the shared platform library.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/dl_library_loader.h"
#include "platform/posix/glib_timer.h"
#include "platform/posix/key_file_settings_store.h"
#include "platform/posix/locale_number_format.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_device_drivers.h"
#include "platform/posix/posix_module_files.h"
#include "platform/posix/posix_udp_socket.h"
#include "platform/posix_system/user_interface.h"

namespace dmx::platform {
namespace {

class PosixPlatform final : public Platform {
 public:
  // Members are built in the order of their declaration: tracing_ comes before libraries_, whose
  // callback reads it through Trace, and files_ comes before libraries_, which needs its folder.
  // Keep that order when adding members. Tracing is decided here once, by a DMXOUT_TRACE that is
  // set and not empty.
  PosixPlatform()
      : tracing_(std::getenv("DMXOUT_TRACE") != nullptr && std::getenv("DMXOUT_TRACE")[0] != '\0'),
        numberFormat_(posix::LocaleNumberFormat()),
        libraries_(files_.Folder(), [this](const std::string& text) { Trace(text); }) {}

  SettingsStore& Settings() override { return settings_; }
  UiService& Ui() override { return posix_system::UserInterface(); }
  base::NumberFormat UserNumberFormat() override { return numberFormat_; }

  std::unique_ptr<UdpSocket> CreateUdpSocket(const UdpSocketSettings& settings,
                                             UdpSocket::ReceiveHandler onReceive) override {
    return std::make_unique<posix::PosixUdpSocket>(
        settings, std::move(onReceive), clock_, [this](const std::string& text) { Trace(text); });
  }

  std::unique_ptr<PeriodicTimer> CreateTimer(std::uint32_t periodMilliseconds,
                                             std::function<void()> onTick) override {
    return std::make_unique<posix::GlibTimer>(periodMilliseconds, std::move(onTick),
                                              [this](const std::string& text) { Trace(text); });
  }

  LibraryLoader& Libraries() override { return libraries_; }
  DeviceDrivers& Drivers() override { return drivers_; }
  Clock& Time() override { return clock_; }
  ModuleFiles& Files() override { return files_; }

  void Trace(const std::string& text) override {
    if (!tracing_) return;
    std::fprintf(stderr, "dmxout: %s\n", text.c_str());
    std::fflush(stderr);
  }

 private:
  bool tracing_;
  base::NumberFormat numberFormat_;
  posix::KeyFileSettingsStore settings_;
  posix::PosixModuleFiles files_;
  posix::DlLibraryLoader libraries_;
  posix::PosixDeviceDrivers drivers_;
  posix::PosixClock clock_;
};

}  // namespace

// Each call builds a separate platform, which the caller owns.
std::unique_ptr<Platform> CreatePlatform() {
  return std::make_unique<PosixPlatform>();
}

}  // namespace dmx::platform
