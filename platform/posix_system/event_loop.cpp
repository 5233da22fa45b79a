// The host's event loop is GLib's default main context; modal windows nest it.
#include <glib.h>

#include "platform/posix_system/event_loop.h"

namespace dmx::posix {

void RunEventLoopFor(std::uint32_t milliseconds) {
  GMainContext* context = g_main_context_default();
  bool expired = false;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  while (!expired) g_main_context_iteration(context, TRUE);
}

void DispatchPendingEvents() {
  GMainContext* context = g_main_context_default();
  while (g_main_context_iteration(context, FALSE)) {
  }
}

}  // namespace dmx::posix
