// The network plug-in's operations, over the network module's state.
#include "netout/frm_main.h"
#include "netout/net_module.h"

namespace dmx::netout {

bool NetModule::Disable() {
  // FrmMain() creates the form and its socket if nothing has used them yet, so this works before
  // Enable as well.
  FrmMain().wskDMX().Close();
  SendEnabled = false;
  return true;
}

bool NetModule::Enable() {
  // Returns false even when the socket could not be opened; the user has then seen the error box.
  EnableSending();
  return false;
}

// The keys ReadSettings reads and SaveSettings saves.
namespace {

constexpr const char* kRemoteHostKey = "RemoteHost";
constexpr const char* kDefaultRemoteHost = "127.0.0.1";

}  // namespace

void NetModule::ReadSettings(contract::PluginSettings& settings, const std::string& application,
                             const std::string& myFilename) {
  std::string host = settings.ReadText(application, myFilename, kRemoteHostKey, kDefaultRemoteHost);
  FrmMain().wskDMX().SetRemoteHost(host);
}

void NetModule::Term() {
  FrmMain().wskDMX().Close();
}

void NetModule::SaveSettings(contract::PluginSettings& settings, const std::string& application,
                             const std::string& myFilename) {
  std::string host = FrmMain().wskDMX().RemoteHost();
  settings.SaveText(application, myFilename, kRemoteHostKey, host);
}

}  // namespace dmx::netout
