// The hidden form of the card plug-in: owns the output timer timSend.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/periodic_timer.h"

namespace dmx::cardout {

class CardModule;

inline constexpr std::uint32_t kSendPeriodMilliseconds = 45;

class frmMain {
 public:
  // timSend is created stopped.
  explicit frmMain(CardModule& module);

  platform::PeriodicTimer& timSend() { return *timSend_; }

  // One frame. A tick has no caller to fail: an error ends the tick and is reported at level 3.
  void timSend_Timer();

 private:
  CardModule& module_;
  std::unique_ptr<platform::PeriodicTimer> timSend_;
};

}  // namespace dmx::cardout
