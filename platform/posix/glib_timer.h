// The periodic timer on Linux: a timeout source of the default main context.
#pragma once

#include <cstdint>
#include <functional>

#include <glib.h>

#include "platform/periodic_timer.h"

namespace dmx::posix {

class GlibTimer final : public PeriodicTimer {
 public:
  GlibTimer(std::uint32_t periodMilliseconds, std::function<void()> onTick)
      : period_(periodMilliseconds), onTick_(std::move(onTick)) {}
  ~GlibTimer() override { Stop(); }
  GlibTimer(const GlibTimer&) = delete;
  GlibTimer& operator=(const GlibTimer&) = delete;

  void Start() override;
  void Stop() override;
  bool Running() const override { return source_ != 0; }

 private:
  static gboolean OnTimeout(gpointer self);

  std::uint32_t period_;
  std::function<void()> onTick_;
  guint source_ = 0;
};

}  // namespace dmx::posix
