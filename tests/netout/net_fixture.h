// A network plug-in on fake platform services: one module, any number of driver objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "netout/cls_output_driver.h"
#include "netout/frm_main.h"
#include "netout/net_module.h"
#include "tests/support/fake_platform.h"

namespace dmx::test {

class NetFixture : public ::testing::Test {
 protected:
  NetFixture() : module(platform) {}

  net::clsOutputDriver& NewDriver() {
    drivers.push_back(std::make_unique<net::clsOutputDriver>(module, [this] {
      ++references;
      return ObjectReference(this, [this](void*) { --references; });
    }));
    return *drivers.back();
  }

  FakeUdpSocket& Socket() {
    module.FrmMain();
    return *platform.sockets.front();
  }

  // The error number a call raises, 0 when it raises none.
  template <typename Call>
  static std::int32_t ErrorOf(Call&& call) {
    try {
      call();
      return 0;
    } catch (const RuntimeError& error) {
      return error.Number();
    }
  }

  FakePlatform platform;
  net::NetModule module;
  std::vector<std::unique_ptr<net::clsOutputDriver>> drivers;
  int references = 0;
};

}  // namespace dmx::test
