#include "cardout/card_module.h"

#include "cardout/card_dialog_logic.h"
#include "cardout/frm_main.h"
#include "cardout/identity.h"

namespace dmx::cardout {

CardModule::CardModule(platform::Platform& platform)
    : platform_(platform),
      ports_(platform.Libraries()),
      usb_(platform.Libraries()),
      cards_(platform.Libraries()) {}

// Defined here because destroying the unique_ptr needs the complete frmMain, which the header only
// declares.
CardModule::~CardModule() = default;

std::string_view CardModule::DisplayName() const {
  return kDisplayName;
}

frmMain& CardModule::FrmMain() {
  if (!frmMain_) frmMain_ = std::make_unique<frmMain>(*this);
  return *frmMain_;
}

contract::frmConfig& CardModule::FrmConfig() {
  if (!frmConfig_) {
    frmConfig_ = std::make_unique<contract::frmConfig>(
        Services().Ui(), CardDialogLogic::Description(), std::make_unique<CardDialogLogic>(*this));
  }
  return *frmConfig_;
}

// Channel 1 lands at index 0. Both images get the value and the dirty flag is set, even when the
// value is the same as before.
void CardModule::StoreChannel(std::int32_t channel, std::uint8_t value) {
  if (channel < 1 || channel > static_cast<std::int32_t>(kChannels)) return;
  auto i = static_cast<std::size_t>(channel - 1);
  ChannelData[i] = value;
  ChannelData32[i] = value;
  ChannelDirty[i] = true;
}

// Clears the open flags as it goes, so a second call finds nothing left to close.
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
    // Cleared before Close, so the same handle is not closed twice if Close raises.
    PortState.DeviceHandleOpen = false;
    Services().Drivers().Close(PortState.DeviceHandle);
  }
  PortState.ActiveType = 0;
}

void CardModule::ReportMessage(std::int32_t level, const std::string& text) {
  Services().Trace("level " + std::to_string(level) + ": " + text);
  if (level != 1) return;
  Services().Ui().ShowMessageBox(text, kMessageTitle, platform::MessageIcon::kInformation);
}

}  // namespace dmx::cardout
