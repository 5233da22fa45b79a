// The script language of dmxhost: one statement a line.
//
//   Member arg ...        call a member by name; an argument is a decimal integer (a 32-bit
//                         integer by reference) or "text" with \" and \\ (a string by reference)
//   @wait MS              run the event loop for MS milliseconds
//   @until TEXT [MS]      run the event loop until the simulated machine records a line with
//                         TEXT (a word, or "text" with \" and \\), at most MS milliseconds
//                         (default 5000); the script fails when none comes
//   @new                  create another instance of the class and make it current
//   @use N                make instance N current (1 is the first)
//   @box WAIT_MS          the next message box stays up while the loop runs WAIT_MS ms
//   @dialog [hold MS] NAME=VALUE ... close
//                         the next close of a dialog sets these controls first; with hold, the
//                         dialog stays open for MS milliseconds (the event loop running) before
//   @say "text"           print the text as a line of its own
//   @explain N|any "text" print the text when the call before it failed with runtime error N
//                         (any: failed at all), unless an @explain of the other kind has
//                         explained it; several lines of one kind make one explanation
//   @quiet on|off         on: a call prints its line only when it fails; off: every call does
//
// Blank lines and lines starting with # are skipped.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace dmx::host {

struct CallStatement {
  std::string member;
  std::vector<std::variant<std::int32_t, std::string>> arguments;
};
struct WaitStatement {
  std::uint32_t milliseconds;
};
struct UntilStatement {
  std::string text;
  std::uint32_t deadlineMs = 5000;
};
struct NewStatement {};
struct UseStatement {
  std::size_t instance;  // 1-based
};
struct BoxStatement {
  std::uint32_t milliseconds;
};
struct DialogStatement {
  std::vector<std::pair<std::string, std::string>> values;
  std::uint32_t holdMs = 0;
};
struct SayStatement {
  std::string text;
};
struct ExplainStatement {
  std::int32_t errorNumber = 0;  // 0: any failure
  std::string text;
};
struct QuietStatement {
  bool quiet;
};

using Statement =
    std::variant<CallStatement, WaitStatement, NewStatement, UseStatement, BoxStatement,
                 DialogStatement, UntilStatement, SayStatement, ExplainStatement, QuietStatement>;

struct ParsedLine {
  int lineNumber;
  Statement statement;
};

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message) {}
};

// Parses the whole script; raises ScriptError for the first line it cannot read.
std::vector<ParsedLine> ParseScript(std::istream& input);

// A text as the script writes it: in double quotes, with \" and \\.
std::string QuoteText(const std::string& text);

}  // namespace dmx::host
