// The loaded plug-in: its platform, its module state and its server, created on first use.
#include "contract/server_exports.h"
#include "netout/cls_output_driver.h"
#include "netout/identity.h"
#include "netout/net_module.h"

namespace dmx {
namespace {

struct LoadedPlugin {
  std::unique_ptr<Platform> platform = CreatePlatform();
  net::NetModule module{*platform};
};

LoadedPlugin& Loaded() {
  static LoadedPlugin loaded;
  return loaded;
}

}  // namespace

InProcessServer& ThisServer() {
  static InProcessServer server(
      net::kIdentity,
      [](SelfReference self) {
        return std::make_unique<net::clsOutputDriver>(Loaded().module, std::move(self));
      },
      [] { return Loaded().platform->UserNumberFormat(); });
  return server;
}

}  // namespace dmx
