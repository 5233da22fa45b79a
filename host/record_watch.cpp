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

const char* RecordPath() {
  const char* path = std::getenv("DMXSIM_RECORD");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

}  // namespace

std::optional<std::int64_t> RecordEnd() {
  const char* path = RecordPath();
  if (path == nullptr) return std::nullopt;
  std::ifstream record(path, std::ios::binary | std::ios::ate);
  if (!record) return std::nullopt;
  return static_cast<std::int64_t>(record.tellg());
}

void RunEventsUntilRecorded(const std::string& text, std::uint32_t deadlineMs,
                            std::optional<std::int64_t> from) {
  const char* path = RecordPath();
  if (path == nullptr) {
    throw std::runtime_error("@until: there is no record to watch (DMXSIM_RECORD is not set)");
  }
  std::ifstream record(path, std::ios::binary | std::ios::ate);
  if (!record) throw std::runtime_error(std::string("@until: cannot read the record ") + path);
  // Only what came after `from` (or from now on): the lines before happened before the wait.
  const std::streamoff now = record.tellg();
  std::streamoff read = from && *from <= now ? static_cast<std::streamoff>(*from) : now;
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
