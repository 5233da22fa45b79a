// The periodic timer on Linux: a source of the default main context that wakes at absolute
// deadlines (start + k * period) of the monotonic clock. A timeout source re-arms from the
// moment it was dispatched, so every period grows by the dispatch delay (45 ms became about
// 45.15 ms); against deadlines the mean period is exact.
//
// The main loop's own wait is counted in whole milliseconds (the ready time of a source is
// rounded up to the next one), which would make each tick up to 1 ms late at random. The
// source waits on a timer file descriptor armed at the deadline instead, so the kernel wakes
// the loop at the microsecond.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <glib.h>

#include "platform/periodic_timer.h"

namespace dmx::posix {

class GlibTimer final : public platform::PeriodicTimer {
 public:
  // `trace` receives the error of a tick, which has no caller to report it to.
  GlibTimer(std::uint32_t periodMilliseconds, std::function<void()> onTick,
            std::function<void(const std::string&)> trace = {})
      : period_(std::int64_t{periodMilliseconds} * 1000),
        onTick_(std::move(onTick)),
        trace_(std::move(trace)) {}
  ~GlibTimer() override { Stop(); }
  GlibTimer(const GlibTimer&) = delete;
  GlibTimer& operator=(const GlibTimer&) = delete;

  // Throws RuntimeError 7 when the system has no timer left to give.
  void Start() override;
  void Stop() override;
  bool Running() const override { return source_ != nullptr; }

 private:
  static gboolean Dispatch(GSource* source, GSourceFunc, gpointer);
  void Tick();
  void Arm();

  std::int64_t period_;  // microseconds of the monotonic clock
  std::function<void()> onTick_;
  std::function<void(const std::string&)> trace_;
  GSource* source_ = nullptr;
  int timerFd_ = -1;
  std::int64_t deadline_ = 0;
};

}  // namespace dmx::posix
