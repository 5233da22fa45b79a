#include "platform/posix/glib_timer.h"

#include <algorithm>

#include "platform/tick_deadline.h"

namespace dmx::posix {
namespace {

struct TickSource {
  GSource source;
  GlibTimer* timer;
};

}  // namespace

void GlibTimer::Start() {
  if (source_ != nullptr) return;
  static GSourceFuncs functions = {nullptr, nullptr, &GlibTimer::Dispatch,
                                   nullptr, nullptr, nullptr};
  source_ = g_source_new(&functions, sizeof(TickSource));
  reinterpret_cast<TickSource*>(source_)->timer = this;
  g_source_set_name(source_, "timSend");
  deadline_ = g_get_monotonic_time() + std::max<std::int64_t>(period_, 1);
  g_source_set_ready_time(source_, deadline_);
  g_source_attach(source_, nullptr);
}

void GlibTimer::Stop() {
  if (source_ == nullptr) return;
  g_source_destroy(source_);
  g_source_unref(source_);
  source_ = nullptr;
}

// GLib never dispatches a source again while its dispatch runs, so ticks cannot overlap even
// when a tick opens a modal window; a destroyed source is never dispatched again.
gboolean GlibTimer::Dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<TickSource*>(source)->timer->Tick(source);
  return G_SOURCE_CONTINUE;
}

void GlibTimer::Tick(GSource* source) {
  deadline_ =
      NextTickDeadline(deadline_, g_get_monotonic_time(), std::max<std::int64_t>(period_, 1));
  g_source_set_ready_time(source, deadline_);
  try {
    onTick_();
  } catch (...) {
    // A tick has no caller; the owner reports its own errors.
  }
}

}  // namespace dmx::posix
