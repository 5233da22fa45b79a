// A plug-in's driver object: one per instance the host creates, holding only the two strings
// given to Init; everything else is the module's, shared by all instances. PluginName,
// Configure and the keeping of Init's strings are the same in every plug-in; the other
// operations go to the plug-in's module.
#pragma once

#include <cstdint>
#include <string>

#include "contract/output_driver.h"
#include "contract/plugin_module.h"
#include "contract/plugin_settings.h"

namespace dmx::contract {

class clsOutputDriver final : public OutputDriver {
 public:
  clsOutputDriver(PluginModule& module, SelfReference self);

  bool Disable() override;
  bool Enable() override;
  std::string PluginName() override;
  bool SetChannel(std::int32_t channel, std::int32_t value) override;
  // The dialog is created once and gets this object before each showing.
  bool Configure() override;
  // The strings are kept first: a setting that fails to read leaves them kept.
  bool Init(const std::string& callingAppTitle, const std::string& myFilename) override;
  bool Term() override;

  std::string CallingAppTitle;
  std::string MyFilename;

 private:
  // The store, numbers read in the user's format.
  PluginSettings Settings();

  PluginModule& module_;
  SelfReference self_;
};

}  // namespace dmx::contract
