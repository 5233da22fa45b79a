// The card plug-in as a loaded library.
#include "cardout/card_module.h"
#include "cardout/identity.h"
#include "contract/plugin_server.h"
#include "contract/server_exports.h"

namespace dmx::contract {

InProcessServer& ThisServer() {
  return PluginServer<cardout::CardModule>(cardout::kIdentity);
}

}  // namespace dmx::contract
