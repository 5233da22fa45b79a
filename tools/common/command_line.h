// Command-line parsing shared by the receiving tools: options with a value each, in any order
// before and among the operands, a help text made from their descriptions, and whole numbers
// checked against their range.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace dmx::tools {

// A wrong command line; the text says what is wrong, for a line above the usage.
class UsageError {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// An option that takes a value: --name VALUE, --name=VALUE, -l VALUE.
struct Option {
  const char* name;
  char letter;        // 0: no short form
  const char* value;  // what the help calls the value ("ADDR")
  const char* help;
};

struct ParsedOptions {
  // The values of each option given, in the order given.
  std::map<std::string, std::vector<std::string>> values;
  std::vector<std::string> operands;
  // --help was asked for and the help printed: the program ends with status 0.
  bool helpShown = false;

  // The last value of `name`, or null when it was not given.
  const std::string* Last(const std::string& name) const;
  std::vector<std::string> All(const std::string& name) const;
};

// A whole number within [low, high]; `name` says what it is, for the message.
std::uint64_t Number(const std::string& text, const char* name, std::uint64_t low,
                     std::uint64_t high);

// Parses `arguments` (the first one is `program` as the help shows it, e.g. "dmxmon listen";
// `operands` names what follows the options there). Raises UsageError.
ParsedOptions ParseOptions(const std::string& program, const char* operands, const char* summary,
                           const char* description, std::span<const Option> options,
                           const std::vector<std::string>& arguments);

}  // namespace dmx::tools
