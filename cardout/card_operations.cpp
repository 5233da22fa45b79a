// The card plug-in's operations, over the card module's state.
#include "base/runtime_error.h"
#include "cardout/card_module.h"
#include "cardout/frm_main.h"

namespace dmx::cardout {

bool CardModule::Disable() {
  FrmMain().timSend().Stop();
  ClosePort();
  return true;
}

// The timer runs before the opening starts, and keeps running when the opening fails.
bool CardModule::Enable() {
  FrmMain().timSend().Start();
  OpenPort(CardType, ParPort, ParPortWait);
  return false;
}

bool CardModule::SetChannel(std::int32_t channel, std::int32_t value) {
  if (value < 0 || value > 255) throw base::Overflow();
  StoreChannel(channel, static_cast<std::uint8_t>(value));
  return false;
}

// The keys ReadSettings reads and SaveSettings saves.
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
void CardModule::ReadSettings(contract::PluginSettings& settings, const std::string& application,
                              const std::string& myFilename) {
  CardType = settings.ReadByte(application, myFilename, kCardTypeKey, kDefaultCardType);
  ParPort = settings.ReadInt32(application, myFilename, kParPortKey, kDefaultParPort);
  ParPortWait = settings.ReadInt32(application, myFilename, kParPortWaitKey, kDefaultParPortWait);
}

void CardModule::SaveSettings(contract::PluginSettings& settings, const std::string& application,
                              const std::string& myFilename) {
  settings.SaveNumber(application, myFilename, kCardTypeKey, CardType);
  settings.SaveNumber(application, myFilename, kParPortKey, ParPort);
  settings.SaveNumber(application, myFilename, kParPortWaitKey, ParPortWait);
}

}  // namespace dmx::cardout
