// Command-line parsing shared by the receiving tools: GLib's option parser for the options, and
// whole numbers checked against their range.
#pragma once

#include <glib.h>

#include <string>

namespace dmx::mon {

// A wrong command line; the text says what is wrong, for a line above the usage.
class UsageError {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A whole number within [low, high]; `name` says what it is, for the message.
guint64 Number(const char* text, const char* name, guint64 low, guint64 high);

// Parses the options of `program` (as --help shows it, e.g. "dmxmon listen"); what is left in
// argv are its operands. Raises UsageError.
void ParseOptions(const std::string& program, const char* operands, const char* summary,
                  const char* description, GOptionEntry* entries, int& argc, char**& argv);

}  // namespace dmx::mon
