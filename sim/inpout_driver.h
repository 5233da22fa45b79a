// The driver behind the port library that installs its own (inpout32.dll, inpoutx64.dll): until
// it is installed, the library answers its query with false, reads 0 and drops every write.
#pragma once

#include <cstdint>

#include "sim/dmxsim.h"

namespace dmx::sim {

class InpOutDriver {
 public:
  bool Open() const { return open_; }
  void SetOpen(bool open) { open_ = open; }

  // The library's question whether its driver runs: 1 or 0.
  std::int32_t Query() {
    ++queries_;
    return open_ ? 1 : 0;
  }
  // A port access through the library while the driver is not open.
  void Lose() { ++lostAccesses_; }

  DmxSimInpOutState State() const {
    return DmxSimInpOutState{open_ ? 1 : 0, queries_, lostAccesses_};
  }

 private:
  bool open_ = true;
  std::int32_t queries_ = 0;
  std::int32_t lostAccesses_ = 0;
};

}  // namespace dmx::sim
