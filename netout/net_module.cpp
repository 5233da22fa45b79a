#include "netout/net_module.h"

#include "base/runtime_error.h"
#include "contract/numeric_text.h"
#include "netout/frm_main.h"
#include "netout/net_dialog_logic.h"

namespace dmx::netout {

NetModule::NetModule(platform::Platform& platform) : platform_(platform), frame_(NewFrame()) {}

// Defined here because the header only forward-declares frmMain, and deleting it needs the full
// type.
NetModule::~NetModule() = default;

frmMain& NetModule::FrmMain() {
  if (!frmMain_) frmMain_ = std::make_unique<frmMain>(*this);
  return *frmMain_;
}

contract::frmConfig& NetModule::FrmConfig() {
  if (!frmConfig_) {
    frmConfig_ = std::make_unique<contract::frmConfig>(
        Services().Ui(), NetDialogLogic::Description(), std::make_unique<NetDialogLogic>(*this));
  }
  return *frmConfig_;
}

void NetModule::ShowSocketError() {
  Services().Ui().ShowMessageBox(kSocketErrorText, kDisplayName, platform::MessageIcon::kCritical);
}

void NetModule::EnableSending() {
  SendEnabled = true;
  bool open = true;
  try {
    open = FrmMain().wskDMX().State() == platform::UdpSocket::kClosed;
  } catch (...) {
    // Carries on with the open attempt, as after a closed state.
    ShowSocketError();
    SendEnabled = false;
  }
  if (!open) return;
  try {
    FrmMain().wskDMX().Open();
  } catch (const std::exception& error) {
    Services().Trace(std::string("Opening the socket failed: ") + error.what());
    ShowSocketError();
    SendEnabled = false;
  } catch (...) {
    ShowSocketError();
    SendEnabled = false;
  }
}

bool NetModule::SetChannel(std::int32_t channel, std::int32_t value) {
  if (channel < 0 || channel > 512) throw base::SubscriptOutOfRange();
  if (value < 0 || value > 255) throw base::Overflow();
  UniverseBuffer[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(value);
  if (!SendEnabled) return false;
  FillFrame(UniverseBuffer, frame_);
  FrmMain().wskDMX().Send(frame_);
  return true;
}

}  // namespace dmx::netout
