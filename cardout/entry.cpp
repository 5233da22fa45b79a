// The loaded plug-in: its platform, its module state and its server, created on first use.
#include "cardout/card_module.h"
#include "cardout/cls_output_driver.h"
#include "cardout/identity.h"
#include "contract/server_exports.h"

namespace dmx {
namespace {

struct LoadedPlugin {
  std::unique_ptr<Platform> platform = CreatePlatform();
  card::CardModule module{*platform};
};

LoadedPlugin& Loaded() {
  static LoadedPlugin loaded;
  return loaded;
}

}  // namespace

InProcessServer& ThisServer() {
  static InProcessServer server(
      card::kIdentity,
      [](SelfReference self) {
        return std::make_unique<card::clsOutputDriver>(Loaded().module, std::move(self));
      },
      [] { return Loaded().platform->UserNumberFormat(); });
  return server;
}

}  // namespace dmx
