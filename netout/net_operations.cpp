// The network plug-in's operations, over the network module's state.
#include "netout/frm_main.h"
#include "netout/net_module.h"

namespace dmx {

template <>
bool clsOutputDriver<net::NetModule>::Disable() {
  module_.FrmMain().wskDMX().Close();
  module_.SendEnabled = false;
  return true;
}

template <>
bool clsOutputDriver<net::NetModule>::Enable() {
  module_.EnableSending();
  return false;
}

template <>
bool clsOutputDriver<net::NetModule>::SetChannel(std::int32_t channel, std::int32_t value) {
  return module_.SetChannel(channel, value);
}

// The keys ReadSettings reads and Term saves.
namespace {

constexpr const char* kRemoteHostKey = "RemoteHost";
constexpr const char* kDefaultRemoteHost = "127.0.0.1";

}  // namespace

template <>
void clsOutputDriver<net::NetModule>::ReadSettings() {
  std::string host =
      Settings().ReadText(CallingAppTitle, MyFilename, kRemoteHostKey, kDefaultRemoteHost);
  module_.FrmMain().wskDMX().SetRemoteHost(host);
}

template <>
bool clsOutputDriver<net::NetModule>::Term() {
  module_.FrmMain().wskDMX().Close();
  std::string host = module_.FrmMain().wskDMX().RemoteHost();
  Settings().SaveText(CallingAppTitle, MyFilename, kRemoteHostKey, host);
  return false;
}

}  // namespace dmx
