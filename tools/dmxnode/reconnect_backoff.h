// How long to wait before the next attempt to reach OLA: short at first, so a restarted olad is
// found again at once, doubling up to a ceiling, so a machine without olad is not kept busy.
#pragma once

#include <algorithm>
#include <chrono>

namespace dmx::dmxnode {

class ReconnectBackoff {
 public:
  using Ms = std::chrono::milliseconds;

  ReconnectBackoff(Ms first, Ms ceiling) : first_(first), ceiling_(ceiling), next_(first) {}

  Ms Next() {
    const Ms wait = next_;
    next_ = std::min(next_ * 2, ceiling_);
    return wait;
  }
  void Reset() { next_ = first_; }

 private:
  Ms first_;
  Ms ceiling_;
  Ms next_;
};

}  // namespace dmx::dmxnode
