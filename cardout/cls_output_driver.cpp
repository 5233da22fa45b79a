#include "cardout/cls_output_driver.h"

#include "base/runtime_error.h"
#include "cardout/card_module.h"
#include "cardout/frm_config.h"
#include "cardout/frm_main.h"
#include "cardout/identity.h"

namespace dmx::card {

PluginSettings clsOutputDriver::Settings() {
  return PluginSettings(module_.Services().Settings(), module_.Services().UserNumberFormat());
}

bool clsOutputDriver::Disable() {
  module_.FrmMain().timSend().Stop();
  module_.ClosePort();
  return true;
}

// The timer runs before the opening starts, and keeps running when the opening fails.
bool clsOutputDriver::Enable() {
  module_.FrmMain().timSend().Start();
  module_.OpenPort(module_.CardType, module_.ParPort, module_.ParPortWait);
  return false;
}

std::string clsOutputDriver::PluginName() {
  return kDisplayName;
}

// The value is converted before the channel number is looked at.
bool clsOutputDriver::SetChannel(std::int32_t channel, std::int32_t value) {
  if (value < 0 || value > 255) throw Overflow();
  module_.StoreChannel(channel, static_cast<std::uint8_t>(value));
  return false;
}

bool clsOutputDriver::Configure() {
  frmConfig& dialog = module_.FrmConfig();
  dialog.SetClass(self_());
  dialog.Show();
  return false;
}

// Each value is assigned as soon as it converts: a failing key keeps its value and stops the
// reading there.
bool clsOutputDriver::Init(const std::string& callingAppTitle, const std::string& myFilename) {
  CallingAppTitle = callingAppTitle;
  MyFilename = myFilename;
  PluginSettings settings = Settings();
  module_.CardType = settings.ReadByte(CallingAppTitle, MyFilename, kCardTypeKey, kDefaultCardType);
  module_.ParPort = settings.ReadInt32(CallingAppTitle, MyFilename, kParPortKey, kDefaultParPort);
  module_.ParPortWait =
      settings.ReadInt32(CallingAppTitle, MyFilename, kParPortWaitKey, kDefaultParPortWait);
  return false;
}

bool clsOutputDriver::Term() {
  PluginSettings settings = Settings();
  settings.SaveNumber(CallingAppTitle, MyFilename, kCardTypeKey, module_.CardType);
  settings.SaveNumber(CallingAppTitle, MyFilename, kParPortKey, module_.ParPort);
  settings.SaveNumber(CallingAppTitle, MyFilename, kParPortWaitKey, module_.ParPortWait);
  return false;
}

}  // namespace dmx::card
