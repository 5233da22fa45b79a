// The record of every port access and library call, in order: structured entries for tests
// and one text line each for people, optionally appended to a file as they happen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/bounded_log.h"
#include "sim/dmxsim.h"

namespace dmx::sim {

class Record {
 public:
  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record();

  void Add(const DmxSimEntry& entry);
  void Clear() { entries_.Clear(); }
  const BoundedLog<DmxSimEntry>& Entries() const { return entries_; }

  // Appends every later entry to `path`; returns false when it cannot be opened.
  bool AppendTo(const std::string& path);

  static std::string Format(const DmxSimEntry& entry);

 private:
  BoundedLog<DmxSimEntry> entries_;
  std::FILE* file_ = nullptr;
};

}  // namespace dmx::sim
