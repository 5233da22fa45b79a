// The network plug-in as a loaded library.
#include "contract/plugin_server.h"
#include "contract/server_exports.h"
#include "netout/identity.h"
#include "netout/net_module.h"

namespace dmx::contract {

InProcessServer& ThisServer() {
  return PluginServer<netout::NetModule>(netout::kIdentity);
}

}  // namespace dmx::contract
