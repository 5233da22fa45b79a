// A plug-in's core on fake platform services: one module, any number of driver objects, and the
// count of references to them that are held (by the dialog, through SetClass).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "base/runtime_error.h"
#include "contract/cls_output_driver.h"
#include "tests/support/fake_platform.h"

namespace dmx::test {

template <typename Module>
class PluginFixture : public ::testing::Test {
 protected:
  using Driver = contract::clsOutputDriver;

  PluginFixture() : module(platform) {}

  Driver& NewDriver() {
    drivers.push_back(std::make_unique<Driver>(module, [this] {
      ++references;
      return contract::ObjectReference(this, [this](void*) { --references; });
    }));
    return *drivers.back();
  }

  // The error number a call raises, 0 when it raises none.
  template <typename Call>
  static std::int32_t ErrorOf(Call&& call) {
    try {
      call();
      return 0;
    } catch (const base::RuntimeError& error) {
      return error.Number();
    }
  }

  FakePlatform platform;
  Module module;
  std::vector<std::unique_ptr<Driver>> drivers;
  int references = 0;
};

// One SetChannel call, the error it raises (0 for none) and where the value lands.
struct ChannelCase {
  std::int32_t channel;
  std::int32_t value;
  std::int32_t error;
  int index = -1;  // where it is stored, -1 for nowhere
};

inline std::ostream& operator<<(std::ostream& out, const ChannelCase& c) {
  return out << "SetChannel(" << c.channel << ", " << c.value << ")";
}

}  // namespace dmx::test
