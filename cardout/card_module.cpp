#include "cardout/card_module.h"

#include "cardout/frm_main.h"
#include "cardout/identity.h"

namespace dmx::card {

CardModule::CardModule(Platform& platform)
    : PluginModule(platform, kDisplayName),
      ports_(platform.Libraries()),
      usb_(platform.Libraries()),
      cards_(platform.Libraries()) {}

CardModule::~CardModule() = default;

void CardModule::StoreChannel(std::int32_t channel, std::uint8_t value) {
  if (channel < 1 || channel > static_cast<std::int32_t>(kChannels)) return;
  auto i = static_cast<std::size_t>(channel - 1);
  ChannelData[i] = value;
  ChannelData32[i] = value;
  ChannelDirty[i] = true;
}

void CardModule::ClosePort() {
  if (PortState.ActiveType == card_type::kUsb) {
    if (PortState.UsbOpen) {
      usb_.SimpleCommand(usb_command::kClose);
      PortState.UsbOpen = false;
    }
    PortState.ActiveType = 0;
    return;
  }
  const bool driverType =
      PortState.ActiveType == card_type::kPcCard || PortState.ActiveType == card_type::kPci;
  if (driverType && PortState.DeviceHandleOpen) {
    PortState.DeviceHandleOpen = false;
    Services().Drivers().Close(PortState.DeviceHandle);
  }
  PortState.ActiveType = 0;
}

void CardModule::ReportMessage(std::int32_t level, const std::string& text) {
  Services().Trace("level " + std::to_string(level) + ": " + text);
  if (level != 1) return;
  Services().Ui().ShowMessageBox(text, kMessageTitle, MessageIcon::kInformation);
}

}  // namespace dmx::card
