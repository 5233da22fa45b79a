// What @until waits for: a line the simulated machine appends to its record (the file
// DMXSIM_RECORD names, written line by line as the plug-in reaches the stand-in hardware),
// watched from the host while the event loop runs, the same on both systems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dmx::host {

// Where the record ends now, in bytes; none when there is no record to read.
std::optional<std::int64_t> RecordEnd();

// Runs the event loop until the record has a line containing `text` that was appended after
// `from` (a RecordEnd taken earlier; none: after the call began), at most `deadlineMs`. Raises
// std::runtime_error when the record is not set or cannot be read, or when no such line came
// in time.
void RunEventsUntilRecorded(const std::string& text, std::uint32_t deadlineMs,
                            std::optional<std::int64_t> from = std::nullopt);

}  // namespace dmx::host
