// The text of a key file, the format of the machine's configuration: "[group]" lines, "key=value"
// lines, and comment lines starting with '#'. Blanks around keys and before values are dropped;
// a value may write \s, \n, \t, \r and \\ for a blank, line break, tab, carriage return and
// backslash. A key given twice keeps its last value; a group given twice is one group.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dmx::sim {

class KeyFileText {
 public:
  // Raises SimError naming the line that is neither a group, a key nor a comment, a key before
  // the first group, or a bad escape.
  static KeyFileText Parse(const std::string& text);
  // Raises SimError when the file cannot be read, or as Parse.
  static KeyFileText Load(const std::string& path);

  // In the order of their first appearance.
  const std::vector<std::string>& Groups() const { return groups_; }
  std::vector<std::string> Keys(const std::string& group) const;
  // The value with its escapes resolved; "" when absent.
  std::string Value(const std::string& group, const std::string& key) const;
  // The value split at each ';' that is not written "\;" (a trailing ';' ends the last item).
  std::vector<std::string> List(const std::string& group, const std::string& key) const;

 private:
  std::vector<std::string> groups_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> keys_;  // raw values
};

}  // namespace dmx::sim
