#include "host/record_watch.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/host_events.h"

namespace dmx::host {
namespace {

using Clock = std::chrono::steady_clock;

// Short enough that the wait ends soon after the line, long enough not to spin.
constexpr std::uint32_t kSliceMs = 5;

}  // namespace

void RunEventsUntilRecorded(const std::string& text, std::uint32_t deadlineMs) {
  const char* path = std::getenv("DMXSIM_RECORD");
  if (path == nullptr || *path == '\0') {
    throw std::runtime_error("@until: there is no record to watch (DMXSIM_RECORD is not set)");
  }
  std::ifstream record(path, std::ios::binary | std::ios::ate);
  if (!record) throw std::runtime_error(std::string("@until: cannot read the record ") + path);
  // Only what comes from now on: the lines already there happened before the wait.
  std::streamoff read = record.tellg();
  std::string pending;
  const auto end = Clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    record.clear();
    record.seekg(read);
    std::string chunk((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    read += static_cast<std::streamoff>(chunk.size());
    pending += chunk;
    // Whole lines only: the machine may be halfway through writing one.
    for (std::size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
      if (pending.substr(0, newline).find(text) != std::string::npos) return;
      pending.erase(0, newline + 1);
    }
    if (Clock::now() >= end) {
      throw std::runtime_error("@until \"" + text + "\": not recorded within " +
                               std::to_string(deadlineMs) + " ms");
    }
    RunEventsFor(kSliceMs);
  }
}

}  // namespace dmx::host
