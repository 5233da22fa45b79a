#include "platform/win32/window_timer.h"

#include <algorithm>

#include "platform/tick_deadline.h"
#include "platform/tick_failure.h"
#include "platform/win32/resource_error.h"
#include "platform/win32/win32_clock.h"

namespace dmx::win32 {
namespace {

// A WM_TIMER this much before its deadline counts as on time: re-arming for the rest would
// wait at least the system's minimum timer interval and make the tick late instead.
constexpr std::int64_t kEarlyToleranceMicroseconds = 1000;

}  // namespace

WindowTimer::WindowTimer(MessageWindow& window, std::uint32_t periodMilliseconds,
                         std::function<void()> onTick,
                         std::function<void(const std::string&)> trace)
    : window_(window),
      onTick_(std::move(onTick)),
      trace_(std::move(trace)),
      timer_(window.AddTimer([this](WPARAM, LPARAM) { OnTimer(); })),
      frequency_(PerformanceFrequency()),
      period_(std::max<std::int64_t>(1, frequency_ * periodMilliseconds / 1000)) {}

WindowTimer::~WindowTimer() {
  window_.RemoveTimer(timer_);
}

void WindowTimer::Start() {
  if (running_) return;
  const std::int64_t now = PerformanceCounter();
  deadline_ = now + period_;
  running_ = true;
  Arm(now);
}

void WindowTimer::Stop() {
  running_ = false;
  KillTimer(window_.Handle(), timer_);
}

void WindowTimer::Arm(std::int64_t now) {
  // SetTimer raises anything below its minimum (10 ms) to the minimum.
  const UINT wait =
      std::max<UINT>(USER_TIMER_MINIMUM, platform::MillisecondsUntil(deadline_, now, frequency_));
  if (SetTimer(window_.Handle(), timer_, wait, nullptr) == 0) {
    running_ = false;
    throw ResourceError("cannot start the timer");
  }
}

// A WM_TIMER already queued when the timer was stopped still arrives: it finds the timer
// stopped, or (after a new Start) before the new deadline, and does nothing.
void WindowTimer::OnTimer() {
  if (!running_) {
    KillTimer(window_.Handle(), timer_);
    return;
  }
  const std::int64_t now = PerformanceCounter();
  if (now + kEarlyToleranceMicroseconds * frequency_ / 1000000 < deadline_) {
    Arm(now);
    return;
  }
  deadline_ = platform::NextTickDeadline(deadline_, now, period_);
  Arm(now);
  // A modal window opened by a tick keeps the loop running; the deadlines that pass meanwhile
  // are skipped, so ticks never overlap.
  if (ticking_) return;
  ticking_ = true;
  try {
    onTick_();
  } catch (...) {
    if (trace_) trace_(platform::TickFailureText(std::current_exception()));
  }
  ticking_ = false;
}

}  // namespace dmx::win32
