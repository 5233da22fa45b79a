#include "platform/posix/glib_timer.h"

namespace dmx::posix {

void GlibTimer::Start() {
  if (source_ != 0) return;
  source_ = g_timeout_add_full(G_PRIORITY_DEFAULT, period_, &GlibTimer::OnTimeout, this, nullptr);
}

void GlibTimer::Stop() {
  if (source_ == 0) return;
  g_source_remove(source_);
  source_ = 0;
}

// GLib never dispatches a source again while its callback runs, so ticks cannot overlap even
// when a tick opens a modal window; a removed source is never dispatched again.
gboolean GlibTimer::OnTimeout(gpointer self) {
  auto* timer = static_cast<GlibTimer*>(self);
  guint source = timer->source_;
  try {
    timer->onTick_();
  } catch (...) {
    // A tick has no caller; the owner reports its own errors.
  }
  return timer->source_ == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace dmx::posix
