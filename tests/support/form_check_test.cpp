// The check of a dialog's description, on a small form that is whole and on one fault each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/form_check.h"

namespace dmx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A label, two options of one group and a text box in a 1000 x 500 client area.
platform::FormDescription WholeForm() {
  platform::FormDescription form;
  form.clientWidth = 1000;
  form.clientHeight = 500;
  form.controls = {
      {platform::ControlKind::kLabel, "Label1", -1, "Type:", 0, 0, 1000, 100, 0},
      {platform::ControlKind::kOptionButton, "opt", 0, "A", 0, 100, 500, 100, 1, "", "opt", false,
       true},
      {platform::ControlKind::kOptionButton, "opt", 1, "B", 500, 100, 500, 100, 2, "", "opt"},
      {platform::ControlKind::kTextBox, "txt", -1, "", 0, 400, 1000, 100, 3, "x", "", false, false,
       true},
  };
  return form;
}

TEST(FormCheckTest, AWholeFormHasNoProblem) {
  EXPECT_THAT(FormProblems(WholeForm()), IsEmpty());
}

TEST(FormCheckTest, ReportsEachFault) {
  struct Case {
    const char* name;
    std::function<void(platform::FormDescription&)> spoil;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"past the right edge",
       [](platform::FormDescription& f) { f.controls[2].width = 501; },
       {"opt(1): 500,100 to 1001,200 outside the client area 1000 x 500"}},
      {"past the bottom",
       [](platform::FormDescription& f) { f.controls[3].top = 401; },
       {"txt: 0,401 to 1000,501 outside the client area 1000 x 500"}},
      {"left of the client area",
       [](platform::FormDescription& f) { f.controls[0].left = -1; },
       {"Label1: -1,0 to 999,100 outside the client area 1000 x 500"}},
      {"no size",
       [](platform::FormDescription& f) { f.controls[0].height = 0; },
       {"Label1: size 1000 x 0"}},
      {"a tab index twice",
       [](platform::FormDescription& f) { f.controls[3].tabIndex = 1; },
       {"txt: tab index 1 is also opt(0)'s"}},
      {"a control twice",
       [](platform::FormDescription& f) { f.controls[2].index = 0; },
       {"opt(0): twice"}},
      {"a gap in the indexes",
       [](platform::FormDescription& f) { f.controls[2].index = 2; },
       {"opt: indexes not 0 to 1"}},
      {"two groups",
       [](platform::FormDescription& f) { f.controls[2].group = "other"; },
       {"2 option groups, expected one"}},
      {"an option without a group",
       [](platform::FormDescription& f) { f.controls[1].group.clear(); },
       {"opt(0): an option button without a group", "2 option groups, expected one"}},
      {"two options selected",
       [](platform::FormDescription& f) { f.controls[2].initialValue = true; },
       {"group opt: 2 options selected"}},
      {"two first focuses",
       [](platform::FormDescription& f) { f.controls[1].initialFocus = true; },
       {"2 controls with the first focus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FormDescription form = WholeForm();
    c.spoil(form);
    EXPECT_EQ(FormProblems(form), c.problems);
  }
}

TEST(FormCheckTest, ReportsEveryProblemNotOnlyTheFirst) {
  platform::FormDescription form = WholeForm();
  form.controls[0].width = 1001;
  form.controls[3].tabIndex = 0;
  EXPECT_THAT(FormProblems(form),
              ElementsAre("Label1: 0,0 to 1001,100 outside the client area 1000 x 500",
                          "txt: tab index 0 is also Label1's"));
}

}  // namespace
}  // namespace dmx::test
