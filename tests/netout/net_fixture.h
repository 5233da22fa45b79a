// A network plug-in on fake platform services, with its one socket at hand.
#pragma once

#include "netout/frm_main.h"
#include "netout/net_module.h"
#include "tests/support/plugin_fixture.h"

namespace dmx::test {

class NetFixture : public PluginFixture<netout::NetModule> {
 protected:
  FakeUdpSocket& Socket() {
    module.FrmMain();
    return *platform.sockets.front();
  }
};

}  // namespace dmx::test
