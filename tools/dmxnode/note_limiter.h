// Keeps a flood of bad datagrams from flooding the log: at most `burst` notes in each window;
// how many were left out is told with the next note let through.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace dmx::dmxnode {

class NoteLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  NoteLimiter(std::size_t burst, std::chrono::milliseconds window)
      : burst_(burst), window_(window) {}

  // Whether to write the note; when it is, `skipped` is the number left out since the last one.
  bool Allow(Clock::time_point now, std::uint64_t& skipped) {
    if (used_ == 0 || now - windowStart_ >= window_) {
      windowStart_ = now;
      used_ = 0;
    }
    if (used_ == burst_) {
      ++skipped_;
      return false;
    }
    ++used_;
    skipped = skipped_;
    skipped_ = 0;
    return true;
  }

 private:
  std::size_t burst_;
  std::chrono::milliseconds window_;
  Clock::time_point windowStart_;
  std::size_t used_ = 0;
  std::uint64_t skipped_ = 0;
};

}  // namespace dmx::dmxnode
