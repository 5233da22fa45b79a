#include "tests/support/form_check.h"

#include <map>
#include <set>
#include <utility>

namespace dmx::test {
namespace {

std::string NameOf(const platform::ControlDescription& control) {
  return control.index < 0 ? control.name
                           : control.name + "(" + std::to_string(control.index) + ")";
}

void CheckPlace(const platform::FormDescription& form, const platform::ControlDescription& control,
                std::vector<std::string>& problems) {
  const std::string name = NameOf(control);
  if (control.width <= 0 || control.height <= 0) {
    problems.push_back(name + ": size " + std::to_string(control.width) + " x " +
                       std::to_string(control.height));
  }
  if (control.left < 0 || control.top < 0 || control.left + control.width > form.clientWidth ||
      control.top + control.height > form.clientHeight) {
    problems.push_back(
        name + ": " + std::to_string(control.left) + "," + std::to_string(control.top) + " to " +
        std::to_string(control.left + control.width) + "," +
        std::to_string(control.top + control.height) + " outside the client area " +
        std::to_string(form.clientWidth) + " x " + std::to_string(form.clientHeight));
  }
}

}  // namespace

std::vector<std::string> FormProblems(const platform::FormDescription& form) {
  std::vector<std::string> problems;
  std::map<int, std::string> tabIndexes;
  std::set<std::pair<std::string, int>> names;
  std::set<std::string> groups;
  std::map<std::string, std::set<int>> optionIndexes;
  std::map<std::string, int> selected;
  int focused = 0;
  for (const platform::ControlDescription& control : form.controls) {
    const std::string name = NameOf(control);
    CheckPlace(form, control, problems);
    if (auto [at, added] = tabIndexes.emplace(control.tabIndex, name); !added) {
      problems.push_back(name + ": tab index " + std::to_string(control.tabIndex) + " is also " +
                         at->second + "'s");
    }
    if (!names.emplace(control.name, control.index).second) problems.push_back(name + ": twice");
    if (control.initialFocus) ++focused;
    if (control.kind == platform::ControlKind::kOptionButton) {
      if (control.group.empty()) problems.push_back(name + ": an option button without a group");
      groups.insert(control.group);
      optionIndexes[control.name].insert(control.index);
      if (control.initialValue) ++selected[control.group];
    }
  }
  if (groups.size() > 1) {
    problems.push_back(std::to_string(groups.size()) + " option groups, expected one");
  }
  for (const auto& [name, indexes] : optionIndexes) {
    const bool dense = !indexes.empty() && *indexes.begin() == 0 &&
                       *indexes.rbegin() == static_cast<int>(indexes.size()) - 1;
    if (!dense)
      problems.push_back(name + ": indexes not 0 to " + std::to_string(indexes.size() - 1));
  }
  for (const auto& [group, count] : selected) {
    if (count > 1) {
      problems.push_back("group " + group + ": " + std::to_string(count) + " options selected");
    }
  }
  if (focused > 1) problems.push_back(std::to_string(focused) + " controls with the first focus");
  return problems;
}

}  // namespace dmx::test
