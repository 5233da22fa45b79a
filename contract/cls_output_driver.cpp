#include "contract/cls_output_driver.h"

#include <utility>

namespace dmx::contract {

clsOutputDriver::clsOutputDriver(PluginModule& module, SelfReference self)
    : module_(module), self_(std::move(self)) {}

bool clsOutputDriver::Disable() {
  return module_.Disable();
}

bool clsOutputDriver::Enable() {
  return module_.Enable();
}

std::string clsOutputDriver::PluginName() {
  return std::string(module_.DisplayName());
}

bool clsOutputDriver::SetChannel(std::int32_t channel, std::int32_t value) {
  return module_.SetChannel(channel, value);
}

bool clsOutputDriver::Configure() {
  frmConfig& dialog = module_.FrmConfig();
  // The dialog takes its counted reference before the modal Show, so the driver object stays
  // referenced while the window is open.
  dialog.SetClass(self_());
  dialog.Show();
  return false;
}

bool clsOutputDriver::Init(const std::string& callingAppTitle, const std::string& myFilename) {
  CallingAppTitle = callingAppTitle;
  MyFilename = myFilename;
  PluginSettings settings = Settings();
  module_.ReadSettings(settings, CallingAppTitle, MyFilename);
  return false;
}

bool clsOutputDriver::Term() {
  // An exception from the module's Term leaves the settings unsaved.
  module_.Term();
  PluginSettings settings = Settings();
  module_.SaveSettings(settings, CallingAppTitle, MyFilename);
  return false;
}

PluginSettings clsOutputDriver::Settings() {
  return PluginSettings(module_.Services().Settings(), module_.Services().UserNumberFormat());
}

}  // namespace dmx::contract
