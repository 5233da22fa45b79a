// An append-only log that keeps only its latest entries, so that a long run through the host
// cannot grow the machine without bound; it counts what it dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace dmx::sim {

template <typename T>
class BoundedLog {
 public:
  static constexpr std::size_t kLimit = std::size_t{1} << 20;

  void Add(const T& item) {
    if (items_.size() == kLimit) {
      items_.pop_front();
      ++dropped_;
    }
    items_.push_back(item);
  }
  void Clear() {
    items_.clear();
    dropped_ = 0;
  }
  std::size_t Size() const { return items_.size(); }
  const T& operator[](std::size_t index) const { return items_[index]; }
  std::int64_t Dropped() const { return dropped_; }

 private:
  std::deque<T> items_;
  std::int64_t dropped_ = 0;
};

}  // namespace dmx::sim
