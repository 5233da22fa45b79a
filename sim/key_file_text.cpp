/*
 * Reads key-file text line by line into groups of raw key-value pairs. Parse validates the whole
 * text, escapes included, but stores values unresolved; Value and List resolve them on each query.
 * Looking up a missing group or key gives an empty result, not an error.
 */
#include "sim/key_file_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "sim/sim_error.h"

namespace dmx::sim {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Carriage returns go too, so files with CRLF line ends parse alike. Parse trims the whole line,
// so a value that must end in a blank has to write it as \s.
std::string TrimEnd(std::string text) {
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.pop_back();
  return text;
}

std::string TrimStart(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return text.substr(start);
}

std::string Unescape(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text.push_back(raw[i]);
      continue;
    }
    // Steps onto the character after the backslash, so \\s yields a backslash and an s, not a
    // blank.
    if (++i == raw.size()) throw SimError("value '" + raw + "' ends with a backslash");
    switch (raw[i]) {
      case 's':
        text.push_back(' ');
        break;
      case 'n':
        text.push_back('\n');
        break;
      case 't':
        text.push_back('\t');
        break;
      case 'r':
        text.push_back('\r');
        break;
      case '\\':
        text.push_back('\\');
        break;
      case ';':
        text.push_back(';');
        break;
      default:
        throw SimError("value '" + raw + "' has an unknown escape \\" + raw[i]);
    }
  }
  return text;
}

}  // namespace

KeyFileText KeyFileText::Parse(const std::string& text) {
  KeyFileText file;
  std::istringstream lines(text);
  std::string line;
  std::string group;
  bool inGroup = false;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string content = TrimStart(TrimEnd(line));
    if (content.empty() || content.front() == '#') continue;
    if (content.front() == '[') {
      // The length test refuses "[]", whose name would be empty.
      if (content.back() != ']' || content.size() < 3) {
        throw SimError("line " + std::to_string(number) + " '" + line + "' is not a group");
      }
      group = content.substr(1, content.size() - 2);
      inGroup = true;
      if (std::find(file.groups_.begin(), file.groups_.end(), group) == file.groups_.end()) {
        file.groups_.push_back(group);
      }
      continue;
    }
    // Splits at the first '=', so a=b=c is key a with value b=c.
    const auto equals = content.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw SimError("line " + std::to_string(number) + " '" + line +
                     "' is not a key-value pair, group, or comment");
    }
    if (!inGroup) {
      throw SimError("line " + std::to_string(number) + " '" + line + "' comes before any group");
    }
    const std::string key = TrimEnd(content.substr(0, equals));
    // Checked now, so a bad escape is refused even in a value nobody reads.
    const std::string value = TrimStart(content.substr(equals + 1));
    // The result is dropped and the raw text stored, because List must still tell "\;" from a
    // separating ';'.
    Unescape(value);
    auto& keys = file.keys_[group];
    auto found =
        std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
    // Replacing in place keeps the key at its first position.
    if (found != keys.end()) {
      found->second = value;
    } else {
      keys.emplace_back(key, value);
    }
  }
  return file;
}

KeyFileText KeyFileText::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SimError("cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw SimError("cannot be read");
  return Parse(text.str());
}

std::vector<std::string> KeyFileText::Keys(const std::string& group) const {
  std::vector<std::string> names;
  auto found = keys_.find(group);
  if (found == keys_.end()) return names;
  for (const auto& [key, value] : found->second) names.push_back(key);
  return names;
}

std::string KeyFileText::Value(const std::string& group, const std::string& key) const {
  auto found = keys_.find(group);
  if (found == keys_.end()) return {};
  for (const auto& [name, value] : found->second) {
    if (name == key) return Unescape(value);
  }
  return {};
}

// Splits first and unescapes each piece afterwards: a\;b;c gives "a;b" and "c". Empty pieces
// before a separator are kept, so a;;b has three items.
std::vector<std::string> KeyFileText::List(const std::string& group, const std::string& key) const {
  std::vector<std::string> items;
  auto found = keys_.find(group);
  if (found == keys_.end()) return items;
  for (const auto& [name, raw] : found->second) {
    if (name != key) continue;
    std::string item;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == ';') {
        items.push_back(Unescape(item));
        item.clear();
        continue;
      }
      item.push_back(raw[i]);
      // Copies an escaped character along with its backslash, so it is not taken for a separator.
      // In a\\;b the pair is the two backslashes, and the ';' still splits.
      if (raw[i] == '\\' && i + 1 < raw.size()) item.push_back(raw[++i]);
    }
    // An empty value gives an empty list.
    if (!item.empty()) items.push_back(Unescape(item));
  }
  return items;
}

}  // namespace dmx::sim
