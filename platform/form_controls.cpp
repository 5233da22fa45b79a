#include <stdexcept>

#include "platform/ui_service.h"

namespace dmx::platform {

// Only a pointer to the form is kept, so the description must outlive this object and keep its
// controls unchanged.
FormControls::FormControls(const FormDescription& form)
    : form_(&form), texts_(form.controls.size()), values_(form.controls.size(), false) {
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    texts_[i] = form.controls[i].text;
    values_[i] = form.controls[i].initialValue;
  }
}

std::size_t FormControls::Find(const std::string& name, int index) const {
  for (std::size_t i = 0; i < form_->controls.size(); ++i) {
    // Name and index must both match, so controls sharing a name differ by index; the text
    // accessors look for index -1.
    if (form_->controls[i].name == name && form_->controls[i].index == index) return i;
  }
  throw std::out_of_range("no control " + name + "(" + std::to_string(index) + ")");
}

const std::string& FormControls::Text(const std::string& name) const {
  return texts_[Find(name, -1)];
}

void FormControls::SetText(const std::string& name, const std::string& text) {
  texts_[Find(name, -1)] = text;
}

bool FormControls::Value(const std::string& name, int index) const {
  return values_[Find(name, index)];
}

void FormControls::SetValue(const std::string& name, int index, bool selected) {
  SetValueAt(Find(name, index), selected);
}

void FormControls::SetValueAt(std::size_t target, bool selected) {
  if (selected) {
    const std::string& group = form_->controls.at(target).group;
    for (std::size_t i = 0; i < form_->controls.size(); ++i) {
      const auto& control = form_->controls[i];
      if (control.kind == ControlKind::kOptionButton && control.group == group) values_[i] = false;
    }
  }
  // Set after the loop, which may just have cleared the target itself. Deselecting changes no
  // other control.
  values_.at(target) = selected;
}

}  // namespace dmx::platform
