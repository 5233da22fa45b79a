// What a plug-in's module does for its driver objects: the operations clsOutputDriver passes on,
// the reading and saving of its settings, and the dialog Configure shows. One module per loaded
// plug-in, shared by all its driver objects; each plug-in's module implements this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contract/frm_config.h"
#include "contract/plugin_settings.h"
#include "platform/platform.h"

namespace dmx::contract {

class PluginModule {
 public:
  virtual ~PluginModule() = default;

  virtual platform::Platform& Services() = 0;
  // What PluginName answers.
  virtual std::string_view DisplayName() const = 0;
  // Created by the first Configure and kept until the module goes.
  virtual frmConfig& FrmConfig() = 0;

  virtual bool Disable() = 0;
  virtual bool Enable() = 0;
  virtual bool SetChannel(std::int32_t channel, std::int32_t value) = 0;

  // What Init reads and Term saves, in the section of `myFilename` under `application`.
  virtual void ReadSettings(PluginSettings& settings, const std::string& application,
                            const std::string& myFilename) = 0;
  virtual void SaveSettings(PluginSettings& settings, const std::string& application,
                            const std::string& myFilename) = 0;
  // What Term does before the settings are saved.
  virtual void Term() = 0;

 protected:
  PluginModule() = default;
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
};

}  // namespace dmx::contract
