// A periodic timer on the host's thread: ticks never overlap and none arrives after Stop.
#pragma once

namespace dmx::platform {

class PeriodicTimer {
 public:
  virtual ~PeriodicTimer() = default;
  virtual void Start() = 0;  // starting a running timer keeps it running
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

}  // namespace dmx::platform
