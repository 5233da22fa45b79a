// The card plug-in's operations, over the card module's state.
#include "base/runtime_error.h"
#include "cardout/card_module.h"
#include "cardout/frm_main.h"

namespace dmx {

template <>
bool clsOutputDriver<card::CardModule>::Disable() {
  module_.FrmMain().timSend().Stop();
  module_.ClosePort();
  return true;
}

// The timer runs before the opening starts, and keeps running when the opening fails.
template <>
bool clsOutputDriver<card::CardModule>::Enable() {
  module_.FrmMain().timSend().Start();
  module_.OpenPort(module_.CardType, module_.ParPort, module_.ParPortWait);
  return false;
}

// The value is converted before the channel number is looked at.
template <>
bool clsOutputDriver<card::CardModule>::SetChannel(std::int32_t channel, std::int32_t value) {
  if (value < 0 || value > 255) throw Overflow();
  module_.StoreChannel(channel, static_cast<std::uint8_t>(value));
  return false;
}

// The keys ReadSettings reads and Term saves.
namespace {

constexpr const char* kCardTypeKey = "CardType";
constexpr const char* kParPortKey = "ParPort";
constexpr const char* kParPortWaitKey = "ParPortWait";
constexpr const char* kDefaultCardType = "1";
constexpr const char* kDefaultParPort = "888";
constexpr const char* kDefaultParPortWait = "50";

}  // namespace

// Each value is assigned as soon as it converts: a failing key keeps its value and stops the
// reading there.
template <>
void clsOutputDriver<card::CardModule>::ReadSettings() {
  PluginSettings settings = Settings();
  module_.CardType = settings.ReadByte(CallingAppTitle, MyFilename, kCardTypeKey, kDefaultCardType);
  module_.ParPort = settings.ReadInt32(CallingAppTitle, MyFilename, kParPortKey, kDefaultParPort);
  module_.ParPortWait =
      settings.ReadInt32(CallingAppTitle, MyFilename, kParPortWaitKey, kDefaultParPortWait);
}

template <>
bool clsOutputDriver<card::CardModule>::Term() {
  PluginSettings settings = Settings();
  settings.SaveNumber(CallingAppTitle, MyFilename, kCardTypeKey, module_.CardType);
  settings.SaveNumber(CallingAppTitle, MyFilename, kParPortKey, module_.ParPort);
  settings.SaveNumber(CallingAppTitle, MyFilename, kParPortWaitKey, module_.ParPortWait);
  return false;
}

}  // namespace dmx
