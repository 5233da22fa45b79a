// A plug-in's driver object: one per instance the host creates, holding only the two strings
// given to Init; everything else is the module's, shared by all instances. PluginName (the
// Module's display name), Configure and the keeping of Init's strings are the same in every
// plug-in. Each plug-in defines the rest for its Module (Disable, Enable, SetChannel, Term, and
// ReadSettings, what Init reads; see DMX_DECLARE_PLUGIN_OPERATIONS).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "contract/output_driver.h"
#include "contract/plugin_settings.h"

namespace dmx {

template <typename Module>
class clsOutputDriver final : public OutputDriver {
 public:
  clsOutputDriver(Module& module, SelfReference self) : module_(module), self_(std::move(self)) {}

  bool Disable() override;
  bool Enable() override;
  std::string PluginName() override { return std::string(module_.DisplayName()); }
  bool SetChannel(std::int32_t channel, std::int32_t value) override;

  // The dialog is created once and gets this object before each showing.
  bool Configure() override {
    auto& dialog = module_.FrmConfig();
    dialog.SetClass(self_());
    dialog.Show();
    return false;
  }

  // The strings are kept first: a setting that fails to read leaves them kept.
  bool Init(const std::string& callingAppTitle, const std::string& myFilename) override {
    CallingAppTitle = callingAppTitle;
    MyFilename = myFilename;
    ReadSettings();
    return false;
  }

  bool Term() override;

  std::string CallingAppTitle;
  std::string MyFilename;

 private:
  void ReadSettings();

  // The store, numbers read in the user's format.
  PluginSettings Settings() {
    return PluginSettings(module_.Services().Settings(), module_.Services().UserNumberFormat());
  }

  Module& module_;
  SelfReference self_;
};

}  // namespace dmx
