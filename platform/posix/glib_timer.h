// The periodic timer on Linux: a source of the default main context that is ready at absolute
// deadlines (start + k * period) of the monotonic clock. A timeout source re-arms from the
// moment it was dispatched, so every period grows by the dispatch delay (45 ms became about
// 45.15 ms); against deadlines the mean period is exact.
#pragma once

#include <cstdint>
#include <functional>

#include <glib.h>

#include "platform/periodic_timer.h"

namespace dmx::posix {

class GlibTimer final : public PeriodicTimer {
 public:
  GlibTimer(std::uint32_t periodMilliseconds, std::function<void()> onTick)
      : period_(std::int64_t{periodMilliseconds} * 1000), onTick_(std::move(onTick)) {}
  ~GlibTimer() override { Stop(); }
  GlibTimer(const GlibTimer&) = delete;
  GlibTimer& operator=(const GlibTimer&) = delete;

  void Start() override;
  void Stop() override;
  bool Running() const override { return source_ != nullptr; }

 private:
  static gboolean Dispatch(GSource* source, GSourceFunc, gpointer);
  void Tick(GSource* source);

  std::int64_t period_;  // microseconds of the monotonic clock
  std::function<void()> onTick_;
  GSource* source_ = nullptr;
  std::int64_t deadline_ = 0;
};

}  // namespace dmx::posix
