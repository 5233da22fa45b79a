// The loaded plug-in: its platform, its module state and its server, created on first use and
// kept until the library is unloaded. The server comes first, the module with the first object.
#pragma once

#include <memory>

#include "contract/cls_output_driver.h"
#include "contract/in_process_server.h"
#include "platform/platform.h"

namespace dmx::contract {

template <typename Module>
struct LoadedPlugin {
  std::unique_ptr<platform::Platform> platform = platform::CreatePlatform();
  Module module{*platform};

  static LoadedPlugin& Get() {
    static LoadedPlugin loaded;
    return loaded;
  }
};

template <typename Module>
InProcessServer& PluginServer(const ServerIdentity& identity) {
  static InProcessServer server(
      identity,
      [](SelfReference self) {
        return std::make_unique<clsOutputDriver>(LoadedPlugin<Module>::Get().module,
                                                 std::move(self));
      },
      [] { return LoadedPlugin<Module>::Get().platform->UserNumberFormat(); });
  return server;
}

}  // namespace dmx::contract
