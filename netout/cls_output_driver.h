// The network plug-in's driver object: the seven operations over the module state.
#pragma once

#include <string>

#include "contract/output_driver.h"
#include "contract/plugin_settings.h"

namespace dmx::net {

class NetModule;

// Several drivers may share one module: the sending flag, levels and socket live there, and only
// the settings names are kept here. The module is held by reference and must outlive the driver.
class clsOutputDriver final : public OutputDriver {
 public:
  clsOutputDriver(NetModule& module, SelfReference self)
      : module_(module), self_(std::move(self)) {}

  bool Disable() override;
  bool Enable() override;
  std::string PluginName() override;
  bool SetChannel(std::int32_t channel, std::int32_t value) override;
  bool Configure() override;
  bool Init(const std::string& callingAppTitle, const std::string& myFilename) override;
  bool Term() override;

  // Both are empty until Init sets them; Term needs them unchanged to save where Init read.
  std::string CallingAppTitle;
  std::string MyFilename;

 private:
  PluginSettings Settings();

  NetModule& module_;
  // Called by Configure to hand the dialog a reference to this driver.
  SelfReference self_;
};

inline constexpr const char* kRemoteHostKey = "RemoteHost";
inline constexpr const char* kDefaultRemoteHost = "127.0.0.1";

}  // namespace dmx::net
