#include "host/script.h"

#include <charconv>
#include <limits>

namespace dmx::host {
namespace {

// A carriage return counts as blank because std::getline leaves it at the end of a line that
// closes with CR LF.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Holds a reference to the line, not a copy, so the string must outlive the reader and stay
// unchanged while it is in use.
class LineReader {
 public:
  LineReader(const std::string& text, int lineNumber) : text_(text), line_(lineNumber) {}

  void SkipBlanks() {
    while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
  }
  bool AtEnd() {
    SkipBlanks();
    return position_ >= text_.size();
  }

  // A run of characters up to the next blank (or '=' when asked).
  std::string Word(bool stopAtEquals = false) {
    SkipBlanks();
    std::size_t start = position_;
    while (position_ < text_.size() && !IsBlank(text_[position_]) &&
           !(stopAtEquals && text_[position_] == '=')) {
      ++position_;
    }
    // Empty at the end of the line, or when stopAtEquals is set and '=' comes first; callers have
    // to test for it.
    return text_.substr(start, position_ - start);
  }

  bool Peek(char c) {
    SkipBlanks();
    return position_ < text_.size() && text_[position_] == c;
  }
  // Unlike Peek, this does not skip blanks, so in @dialog "NAME =x" is refused: the name ends at
  // the blank and '=' is not the next character.
  bool NextIs(char c) { return position_ < text_.size() && text_[position_] == c; }
  void Expect(char c) {
    if (!NextIs(c)) Fail(std::string("expected '") + c + "'");
    ++position_;
  }

  std::string QuotedText() {
    Expect('"');
    std::string out;
    for (;;) {
      if (position_ >= text_.size()) Fail("unterminated text");
      char c = text_[position_++];
      if (c == '"') break;
      if (c == '\\') {
        if (position_ >= text_.size()) Fail("unterminated text");
        char escaped = text_[position_++];
        if (escaped != '"' && escaped != '\\') Fail(std::string("unknown escape \\") + escaped);
        out.push_back(escaped);
      } else {
        out.push_back(c);
      }
    }
    // The closing quote must end the argument: "a"b is an error, not two arguments.
    if (position_ < text_.size() && !IsBlank(text_[position_])) Fail("text followed by garbage");
    return out;
  }

  [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(line_, message); }
  int Line() const { return line_; }

 private:
  const std::string& text_;
  int line_;
  std::size_t position_ = 0;
};

std::int64_t ParseInteger(LineReader& reader, const std::string& word, std::int64_t minimum,
                          std::int64_t maximum) {
  std::int64_t value = 0;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // from_chars stops at the first character that is no digit, so for "12x" end differs from last
  // and the word is refused. For a number too big for 64 bits end still reaches last, which is why
  // that case gets the range message below.
  auto [end, ec] = std::from_chars(first, last, value);
  if (word.empty() || ec == std::errc::invalid_argument || end != last) {
    reader.Fail("not a decimal integer: " + word);
  }
  if (ec == std::errc::result_out_of_range || value < minimum || value > maximum) {
    reader.Fail("integer out of range: " + word);
  }
  return value;
}

std::uint32_t Milliseconds(LineReader& reader, const std::string& directive) {
  std::string word = reader.Word();
  if (word.empty()) reader.Fail(directive + " needs a number of milliseconds");
  // The upper limit is that of a signed 32-bit integer and negatives are refused, so the cast
  // cannot change the value.
  auto value = static_cast<std::uint32_t>(
      ParseInteger(reader, word, 0, std::numeric_limits<std::int32_t>::max()));
  if (!reader.AtEnd()) reader.Fail(directive + " takes one argument");
  return value;
}

DialogStatement ParseDialog(LineReader& reader) {
  DialogStatement dialog;
  bool first = true;
  for (;; first = false) {
    if (reader.AtEnd()) reader.Fail("@dialog must end with close");
    std::string name = reader.Word(true);
    if (name == "close") {
      if (!reader.AtEnd()) reader.Fail("nothing may follow close");
      return dialog;
    }
    // Only the first word can be the hold option, and only without '=': "hold 200" sets the time,
    // while "hold=200" sets a control named hold.
    if (first && name == "hold" && !reader.NextIs('=')) {
      std::string number = reader.Word();
      if (number.empty()) reader.Fail("hold needs a number of milliseconds");
      dialog.holdMs = static_cast<std::uint32_t>(
          ParseInteger(reader, number, 0, std::numeric_limits<std::int32_t>::max()));
      continue;
    }
    if (name.empty() || !reader.NextIs('=')) reader.Fail("expected NAME=VALUE or close");
    reader.Expect('=');
    std::string value = reader.NextIs('"') ? reader.QuotedText() : reader.Word();
    dialog.values.emplace_back(name, value);
  }
}

UntilStatement ParseUntil(LineReader& reader) {
  UntilStatement until;
  if (reader.AtEnd()) reader.Fail("@until needs the text to wait for");
  until.text = reader.Peek('"') ? reader.QuotedText() : reader.Word();
  // A quoted "" gets this far and must be refused, since an empty text is found in any line and
  // the wait would end at the first one recorded.
  if (until.text.empty()) reader.Fail("@until needs the text to wait for");
  if (!reader.AtEnd()) until.deadlineMs = Milliseconds(reader, "@until");
  return until;
}

// The one quoted text that ends a directive.
std::string LastText(LineReader& reader, const std::string& directive) {
  if (!reader.Peek('"')) reader.Fail(directive + " needs a text in double quotes");
  std::string text = reader.QuotedText();
  if (!reader.AtEnd()) reader.Fail("nothing may follow the text of " + directive);
  return text;
}

ExplainStatement ParseExplain(LineReader& reader) {
  ExplainStatement explain;
  const std::string which = reader.Word();
  if (which.empty() || which.front() == '"') {
    reader.Fail("@explain needs an error number or any before its text");
  }
  if (which != "any") {
    explain.errorNumber = static_cast<std::int32_t>(
        ParseInteger(reader, which, 1, std::numeric_limits<std::int32_t>::max()));
  }
  explain.text = LastText(reader, "@explain");
  return explain;
}

QuietStatement ParseQuiet(LineReader& reader) {
  const std::string word = reader.Word();
  if (word != "on" && word != "off") reader.Fail("@quiet takes on or off");
  if (!reader.AtEnd()) reader.Fail("@quiet takes one argument");
  return QuietStatement{word == "on"};
}

Statement ParseDirective(LineReader& reader, const std::string& word, std::size_t& instances) {
  if (word == "@wait") return WaitStatement{Milliseconds(reader, word)};
  if (word == "@until") return ParseUntil(reader);
  if (word == "@box") return BoxStatement{Milliseconds(reader, word)};
  if (word == "@new") {
    if (!reader.AtEnd()) reader.Fail("@new takes no argument");
    ++instances;
    return NewStatement{};
  }
  if (word == "@use") {
    std::string number = reader.Word();
    if (number.empty()) reader.Fail("@use needs an instance number");
    auto n = static_cast<std::size_t>(
        ParseInteger(reader, number, 1, std::numeric_limits<std::int32_t>::max()));
    if (n > instances) {
      reader.Fail("@use " + number + ": only " + std::to_string(instances) + " instance(s) exist");
    }
    if (!reader.AtEnd()) reader.Fail("@use takes one argument");
    return UseStatement{n};
  }
  if (word == "@dialog") return ParseDialog(reader);
  if (word == "@say") return SayStatement{LastText(reader, word)};
  if (word == "@explain") return ParseExplain(reader);
  if (word == "@quiet") return ParseQuiet(reader);
  reader.Fail("unknown directive " + word);
}

}  // namespace

std::vector<ParsedLine> ParseScript(std::istream& input) {
  std::vector<ParsedLine> script;
  // Starts at 1 because the runner is given its first instance before the script begins.
  std::size_t instances = 1;
  std::string text;
  int lineNumber = 0;
  while (std::getline(input, text)) {
    ++lineNumber;
    LineReader reader(text, lineNumber);
    if (reader.AtEnd() || reader.Peek('#')) continue;
    std::string word = reader.Word();
    // AtEnd was false above, so the word has at least one character and front() is valid.
    if (word.front() == '@') {
      script.push_back({lineNumber, ParseDirective(reader, word, instances)});
      continue;
    }
    if (word.front() == '"') reader.Fail("a statement starts with a member name");
    CallStatement call{word, {}};
    while (!reader.AtEnd()) {
      if (reader.Peek('"')) {
        call.arguments.emplace_back(reader.QuotedText());
      } else {
        std::string argument = reader.Word();
        call.arguments.emplace_back(static_cast<std::int32_t>(
            ParseInteger(reader, argument, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max())));
      }
    }
    script.push_back({lineNumber, std::move(call)});
  }
  return script;
}

std::string QuoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace dmx::host
