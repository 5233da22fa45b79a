// Modal message boxes and dialogs.
//
// A dialog is a description (what a window holds, in twips) plus the dialog's own logic
// (Load and Unload). The service renders the description however its system does, and keeps
// dispatching events while a window is open, so timer ticks and socket notifications go on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dmx::platform {

enum class MessageIcon { kInformation, kCritical };

enum class ControlKind { kLabel, kOptionButton, kTextBox };

struct ControlDescription {
  ControlKind kind = ControlKind::kLabel;
  std::string name;
  int index = -1;  // position in a control array, -1 for a single control
  std::string caption;
  int left = 0;  // twips, in the client area
  int top = 0;
  int width = 0;
  int height = 0;
  int tabIndex = 0;
  std::string text;   // initial text of a text box
  std::string group;  // option buttons with the same group exclude each other
  bool wordWrap = false;
  bool initialValue = false;  // option buttons: selected when the form is created
  bool initialFocus = false;
};

struct FormDescription {
  std::string name;
  std::string caption;
  int clientWidth = 0;  // twips
  int clientHeight = 0;
  bool toolWindow = true;  // thin caption, close box only, fixed size, not in the task bar
  bool centered = true;
  std::vector<ControlDescription> controls;
};

// The controls' current values while a dialog is shown.
class FormControls {
 public:
  explicit FormControls(const FormDescription& form);

  const FormDescription& Description() const { return *form_; }

  const std::string& Text(const std::string& name) const;
  void SetText(const std::string& name, const std::string& text);

  bool Value(const std::string& name, int index) const;
  // Selecting an option deselects the others of its group; false deselects it alone.
  void SetValue(const std::string& name, int index, bool selected);

  // Raises std::out_of_range for a control the form does not have.
  std::size_t Find(const std::string& name, int index) const;

  // The same values by the control's position in the description.
  const std::string& TextAt(std::size_t position) const { return texts_.at(position); }
  void SetTextAt(std::size_t position, const std::string& text) { texts_.at(position) = text; }
  bool ValueAt(std::size_t position) const { return values_.at(position); }
  void SetValueAt(std::size_t position, bool selected);

 private:
  const FormDescription* form_;
  std::vector<std::string> texts_;
  std::vector<bool> values_;
};

class DialogLogic {
 public:
  virtual ~DialogLogic() = default;
  virtual void Load(FormControls& controls) = 0;
  // Runs when the user closes the window; false refuses the closing and keeps it open.
  virtual bool Unload(FormControls& controls) = 0;
};

class UiService {
 public:
  virtual ~UiService() = default;
  // Returns when the user has acknowledged the box.
  virtual void ShowMessageBox(const std::string& text, const std::string& title,
                              MessageIcon icon) = 0;
  // Returns when the dialog has closed and its Unload has accepted.
  virtual void ShowDialog(const FormDescription& form, DialogLogic& logic) = 0;
};

}  // namespace dmx::platform
