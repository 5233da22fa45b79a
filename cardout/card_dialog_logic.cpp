#include "cardout/card_dialog_logic.h"

#include <array>

#include "base/runtime_error.h"
#include "cardout/card_module.h"
#include "contract/numeric_text.h"

namespace dmx::cardout {
namespace {

// Sizes the caption and tab tables and bounds every loop over the options, so a new card type
// needs an entry in both tables.
constexpr int kTypeOptions = 6;

constexpr const char* kInvalidAddressText =
    "Keine gültige Parallelport-Addresse eingeben. Bitte geben Sie einen numerischen Wert ein.";
constexpr const char* kInvalidAddressTitle = "Ungültige Addresse";

}  // namespace

const platform::FormDescription& CardDialogLogic::Description() {
  static const platform::FormDescription form = [] {
    platform::FormDescription f{
        .name = "frmConfig", .caption = "Konfiguration", .clientWidth = 3015, .clientHeight = 2895};
    f.controls.push_back({.kind = platform::ControlKind::kLabel,
                          .name = "Label1",
                          .caption = "Interface-Typ:",
                          .left = 120,
                          .top = 120,
                          .width = 1095,
                          .height = 255,
                          .tabIndex = 0});
    constexpr std::array<const char*, kTypeOptions> captions = {
        "1512A, 1512B-LC oder 1512B", "1512C",
        "USBDMX1 und USBDMX2",        "PCMCIA-Interface",
        "1514PCI und 2514PCI",        "DMXPCP (Parallelport Interface)"};
    constexpr std::array<int, kTypeOptions> tabIndexes = {1, 2, 3, 4, 5, 7};
    for (int i = 0; i < kTypeOptions; ++i) {
      const auto at = static_cast<std::size_t>(i);
      f.controls.push_back({.kind = platform::ControlKind::kOptionButton,
                            .name = "optType",
                            .index = i,
                            .caption = captions[at],
                            .left = 240,
                            .top = 360 + 240 * i,
                            .width = i == 5 ? 2655 : 2535,
                            .height = 255,
                            .tabIndex = tabIndexes[at],
                            .group = "optType",
                            .initialValue = i == 0});
    }
    f.controls.push_back({.kind = platform::ControlKind::kLabel,
                          .name = "Label3",
                          .caption = "Parallelport-Adresse:",
                          .left = 600,
                          .top = 1845,
                          .width = 1455,
                          .height = 255,
                          .tabIndex = 8});
    f.controls.push_back({.kind = platform::ControlKind::kTextBox,
                          .name = "txtAdress",
                          .left = 2075,
                          .top = 1800,
                          .width = 700,
                          .height = 285,
                          .tabIndex = 9,
                          .text = "&H378"});
    f.controls.push_back(
        {.kind = platform::ControlKind::kLabel,
         .name = "Label2",
         .caption =
             "Achtung: Änderungen werden erst nach der nächsten Pluginaktivierung übernommen.",
         .left = 240,
         .top = 2160,
         .width = 2655,
         .height = 615,
         .tabIndex = 6,
         .wordWrap = true});
    return f;
  }();
  return form;
}

// A CardType that names no option leaves every option clear.
//
// Four hexadecimal digits read back as a signed 16-bit value, so an address from &H8000 to
// &HFFFF is shown with a leading zero: closing the dialog unedited then keeps it, as it keeps
// every other address.
void CardDialogLogic::Load(platform::FormControls& controls) {
  const bool wouldReadNegative = module_.ParPort >= 0x8000 && module_.ParPort <= 0xFFFF;
  controls.SetText("txtAdress",
                   (wouldReadNegative ? "&H0" : "&H") + contract::HexDigits(module_.ParPort));
  for (int i = 0; i < kTypeOptions; ++i) {
    controls.SetValue("optType", i, module_.CardType == i + 1);
  }
}

// A number that does not fit ParPort is refused like text that is no number.
bool CardDialogLogic::Unload(platform::FormControls& controls) {
  const std::string& text = controls.Text("txtAdress");
  bool accepted = contract::IsNumericText(text, module_.Services().UserNumberFormat());
  std::int32_t address = 0;
  if (accepted) {
    try {
      address = contract::DoubleToInt32(contract::ReadNumberLiteral(text));
    } catch (const base::RuntimeError&) {
      accepted = false;
    }
  }
  if (!accepted) {
    module_.Services().Ui().ShowMessageBox(kInvalidAddressText, kInvalidAddressTitle,
                                           platform::MessageIcon::kInformation);
    return false;
  }
  module_.ParPort = address;
  for (int i = 0; i < kTypeOptions; ++i) {
    if (controls.Value("optType", i)) module_.CardType = static_cast<std::uint8_t>(i + 1);
  }
  return true;
}

}  // namespace dmx::cardout
