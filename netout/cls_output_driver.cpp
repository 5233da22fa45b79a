/*
 * Carries out the driver operations on the shared NetModule and its socket. Init stores the
 * application title and file name and loads the remote host under them; Term saves the host under
 * the same two names, so Init has to come first.
 */
#include "netout/cls_output_driver.h"

#include "netout/frm_config.h"
#include "netout/frm_main.h"
#include "netout/net_module.h"

namespace dmx::net {

PluginSettings clsOutputDriver::Settings() {
  return PluginSettings(module_.Services().Settings(), module_.Services().UserNumberFormat());
}

bool clsOutputDriver::Disable() {
  module_.FrmMain().wskDMX().Close();
  module_.SendEnabled = false;
  return true;
}

bool clsOutputDriver::Enable() {
  // Socket failures are handled inside EnableSending, so false comes back whether or not the
  // socket opened.
  module_.EnableSending();
  return false;
}

std::string clsOutputDriver::PluginName() {
  return kDisplayName;
}

bool clsOutputDriver::SetChannel(std::int32_t channel, std::int32_t value) {
  return module_.SetChannel(channel, value);
}

bool clsOutputDriver::Configure() {
  frmConfig& dialog = module_.FrmConfig();
  dialog.SetClass(self_());
  dialog.Show();
  return false;
}

bool clsOutputDriver::Init(const std::string& callingAppTitle, const std::string& myFilename) {
  CallingAppTitle = callingAppTitle;
  MyFilename = myFilename;
  std::string host =
      Settings().ReadText(CallingAppTitle, MyFilename, kRemoteHostKey, kDefaultRemoteHost);
  module_.FrmMain().wskDMX().SetRemoteHost(host);
  return false;
}

bool clsOutputDriver::Term() {
  module_.FrmMain().wskDMX().Close();
  // Taken from the socket, not from the stored settings, so an address entered in the dialog is
  // what gets saved.
  std::string host = module_.FrmMain().wskDMX().RemoteHost();
  Settings().SaveText(CallingAppTitle, MyFilename, kRemoteHostKey, host);
  return false;
}

}  // namespace dmx::net
