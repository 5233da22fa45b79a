// The card plug-in's driver object: the seven operations over the module state.
#pragma once

#include <string>

#include "contract/output_driver.h"
#include "contract/plugin_settings.h"

namespace dmx::card {

class CardModule;

class clsOutputDriver final : public OutputDriver {
 public:
  // `self` yields the reference to this object that Configure hands to the dialog.
  clsOutputDriver(CardModule& module, SelfReference self)
      : module_(module), self_(std::move(self)) {}

  bool Disable() override;
  bool Enable() override;
  std::string PluginName() override;
  bool SetChannel(std::int32_t channel, std::int32_t value) override;
  bool Configure() override;
  bool Init(const std::string& callingAppTitle, const std::string& myFilename) override;
  bool Term() override;

  // Init fills both names and Term saves under them, so Init has to come first.
  std::string CallingAppTitle;
  std::string MyFilename;

 private:
  PluginSettings Settings();

  // The settings live in the module, so driver objects of one module share them.
  CardModule& module_;
  SelfReference self_;
};

// Init and Term use the same keys. The default 888 is &H378 in the dialog's notation.
inline constexpr const char* kCardTypeKey = "CardType";
inline constexpr const char* kParPortKey = "ParPort";
inline constexpr const char* kParPortWaitKey = "ParPortWait";
inline constexpr const char* kDefaultCardType = "1";
inline constexpr const char* kDefaultParPort = "888";
inline constexpr const char* kDefaultParPortWait = "50";

}  // namespace dmx::card
