// The host's event loop is GLib's default main context; modal windows nest it.
#include <glib.h>

#include "platform/posix_system/event_loop.h"

namespace dmx::posix_system {

void RunEventLoopFor(std::uint32_t milliseconds) {
  RunEventLoopUntil([] { return false; }, milliseconds);
}

bool RunEventLoopUntil(const std::function<bool()>& done, std::uint32_t timeoutMs) {
  GMainContext* context = g_main_context_default();
  // The deadline is a source of the loop itself, so a blocking iteration wakes for it.
  bool expired = false;
  const guint deadline = g_timeout_add_full(
      G_PRIORITY_DEFAULT, timeoutMs,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  for (;;) {
    if (done()) {
      if (!expired) g_source_remove(deadline);
      return true;
    }
    if (expired) return false;
    g_main_context_iteration(context, TRUE);
  }
}

void DispatchPendingEvents() {
  GMainContext* context = g_main_context_default();
  while (g_main_context_iteration(context, FALSE)) {
  }
}

}  // namespace dmx::posix_system
