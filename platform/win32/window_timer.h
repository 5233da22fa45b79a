// The periodic timer on Windows: WM_TIMER of the module's hidden window, re-armed at every tick
// for the next absolute deadline. SetTimer alone rounds each period up to the system's timer
// tick (45 ms becomes about 46.8 ms); against deadlines the mean period stays exact.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/periodic_timer.h"
#include "platform/win32/message_window.h"

namespace dmx::win32 {

class WindowTimer final : public platform::PeriodicTimer {
 public:
  // `trace` receives the error of a tick, which has no caller to report it to.
  WindowTimer(MessageWindow& window, std::uint32_t periodMilliseconds, std::function<void()> onTick,
              std::function<void(const std::string&)> trace = {});
  ~WindowTimer() override;
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

  void Start() override;
  void Stop() override;
  bool Running() const override { return running_; }

 private:
  void OnTimer();
  void Arm(std::int64_t now);

  MessageWindow& window_;
  std::function<void()> onTick_;
  std::function<void(const std::string&)> trace_;
  UINT_PTR timer_;
  std::int64_t frequency_;
  std::int64_t period_;  // counter units
  std::int64_t deadline_ = 0;
  bool running_ = false;
  bool ticking_ = false;  // a tick is running, perhaps inside a modal window it opened
};

}  // namespace dmx::win32
