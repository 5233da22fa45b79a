// A small form with every kind of control, and a dialog logic that records each close and
// refuses the first ones with a box, as the plug-ins' dialogs do for a bad entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui_service.h"

namespace dmx::test {

inline const platform::FormDescription& TestForm() {
  static const platform::FormDescription form = [] {
    platform::FormDescription f;
    f.name = "frmTest";
    f.caption = "Einstellungen";
    auto add = [&f](platform::ControlKind kind, const std::string& name, int index,
                    const std::string& caption, int left, int top, int width, int tabIndex) {
      platform::ControlDescription c;
      c.kind = kind;
      c.name = name;
      c.index = index;
      c.caption = caption;
      c.left = left;
      c.top = top;
      c.width = width;
      c.height = 255;
      c.tabIndex = tabIndex;
      c.group = kind == platform::ControlKind::kOptionButton ? "kind" : "";
      f.controls.push_back(c);
      return f.controls.size() - 1;
    };
    add(platform::ControlKind::kLabel, "Label1", -1, "Art:", 120, 120, 1000, 0);
    add(platform::ControlKind::kOptionButton, "optKind", 0, "Erste", 240, 360, 2000, 1);
    f.controls[add(platform::ControlKind::kOptionButton, "optKind", 1, "Zweite", 240, 600, 2000, 2)]
        .initialValue = true;
    add(platform::ControlKind::kOptionButton, "optKind", 2, "Dritte", 240, 840, 2000, 3);
    // The text box stands higher than its label, as the dialogs place them.
    add(platform::ControlKind::kLabel, "Label2", -1, "Name:", 600, 1125, 900, 4);
    f.controls[add(platform::ControlKind::kTextBox, "txtName", -1, "", 1575, 1080, 1200, 5)].text =
        "anfang";
    platform::ControlDescription& note = f.controls[add(
        platform::ControlKind::kLabel, "Label3", -1,
        "Hinweis: Änderungen gelten erst nach dem nächsten Start.", 240, 1440, 1800, 6)];
    note.wordWrap = true;
    note.height = 615;
    return f;
  }();
  return form;
}

class RecordingLogic final : public platform::DialogLogic {
 public:
  void Load(platform::FormControls& controls) override {
    ++loads;
    controls.SetText("txtName", loadedText);
    if (onLoad) onLoad(controls);
  }

  bool Unload(platform::FormControls& controls) override {
    std::string option = "-";
    for (int i = 0; i < 3; ++i) {
      if (controls.Value("optKind", i)) option = std::to_string(i);
    }
    closes.push_back(controls.Text("txtName") + "/" + option);
    if (onUnload) onUnload(controls);
    if (refusals > 0) {
      --refusals;
      if (ui != nullptr)
        ui->ShowMessageBox("Bitte einen Namen eingeben.", "Ungültig",
                           platform::MessageIcon::kInformation);
      return false;
    }
    return true;
  }

  std::string loadedText = "geladen";
  int refusals = 0;
  platform::UiService* ui = nullptr;  // shows the box of a refusal
  std::function<void(platform::FormControls&)> onLoad;
  std::function<void(platform::FormControls&)> onUnload;
  int loads = 0;
  std::vector<std::string> closes;  // "TEXT/OPTION" as each Unload saw them
};

}  // namespace dmx::test
