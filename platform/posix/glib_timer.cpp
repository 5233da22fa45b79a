#include "platform/posix/glib_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "base/runtime_error.h"
#include "platform/tick_deadline.h"
#include "platform/tick_failure.h"

namespace dmx::posix {
namespace {

struct TickSource {
  GSource source;
  GlibTimer* timer;
};

// The deadlines are of g_get_monotonic_time(), which reads CLOCK_MONOTONIC.
timespec AtMicroseconds(std::int64_t microseconds) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(microseconds / 1000000);
  at.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
  return at;
}

}  // namespace

void GlibTimer::Start() {
  if (source_ != nullptr) return;
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timerFd_ < 0) {
    throw base::RuntimeError(base::error::kOutOfMemory,
                             std::string("Cannot start the timer: ") + std::strerror(errno));
  }
  static GSourceFuncs functions = {nullptr, nullptr, &GlibTimer::Dispatch,
                                   nullptr, nullptr, nullptr};
  source_ = g_source_new(&functions, sizeof(TickSource));
  reinterpret_cast<TickSource*>(source_)->timer = this;
  g_source_set_name(source_, "timSend");
  g_source_add_unix_fd(source_, timerFd_, G_IO_IN);
  deadline_ = g_get_monotonic_time() + std::max<std::int64_t>(period_, 1);
  Arm();
  g_source_attach(source_, nullptr);
}

void GlibTimer::Stop() {
  if (source_ == nullptr) return;
  g_source_destroy(source_);
  g_source_unref(source_);
  source_ = nullptr;
  close(timerFd_);
  timerFd_ = -1;
}

// A deadline already passed makes the descriptor readable at once.
void GlibTimer::Arm() {
  itimerspec when{};
  when.it_value = AtMicroseconds(deadline_);
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

// GLib never dispatches a source again while its dispatch runs, so ticks cannot overlap even
// when a tick opens a modal window; a destroyed source is never dispatched again.
gboolean GlibTimer::Dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<TickSource*>(source)->timer->Tick();
  return G_SOURCE_CONTINUE;
}

void GlibTimer::Tick() {
  std::uint64_t expirations = 0;
  if (read(timerFd_, &expirations, sizeof expirations) < 0) {
    if (errno == EAGAIN) return;  // woken without an expiry: the deadline was moved
  }
  deadline_ = platform::NextTickDeadline(deadline_, g_get_monotonic_time(),
                                         std::max<std::int64_t>(period_, 1));
  Arm();
  try {
    onTick_();
  } catch (...) {
    if (trace_) trace_(platform::TickFailureText(std::current_exception()));
  }
}

}  // namespace dmx::posix
