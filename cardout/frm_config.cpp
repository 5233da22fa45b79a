/*
 * Describes the configuration window and moves values between its controls and the module. Show
 * hands the description and this object to the UI service; Load fills the controls from the
 * module, and Unload checks the address before it writes anything back. The new values only change
 * the module's settings: an open interface keeps running as it is until Enable passes them to
 * OpenPort.
 */
#include "cardout/frm_config.h"

#include <array>

#include "cardout/card_module.h"
#include "contract/numeric_text.h"
#include "contract/runtime_error.h"

namespace dmx::card {
namespace {

// Option i stands for CardType i + 1, so the options cover the types 1 to 6.
constexpr int kTypeOptions = 6;

ControlDescription Label(const char* name, const char* caption, int left, int top, int width,
                         int height, int tabIndex) {
  ControlDescription c;
  c.kind = ControlKind::kLabel;
  c.name = name;
  c.caption = caption;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.tabIndex = tabIndex;
  return c;
}

}  // namespace

const FormDescription& frmConfig::Description() {
  // Built on the first call and kept, so the returned reference stays valid for later dialogs.
  static const FormDescription form = [] {
    FormDescription f;
    f.name = "frmConfig";
    f.caption = "Konfiguration";
    f.clientWidth = 3015;
    f.clientHeight = 2895;
    f.controls.push_back(Label("Label1", "Interface-Typ:", 120, 120, 1095, 255, 0));
    constexpr std::array<const char*, kTypeOptions> captions = {
        "1512A, 1512B-LC oder 1512B", "1512C",
        "USBDMX1 und USBDMX2",        "PCMCIA-Interface",
        "1514PCI und 2514PCI",        "DMXPCP (Parallelport Interface)"};
    // The last option skips 6, which the notice label below takes; together the controls use 0 to
    // 9 once each.
    constexpr std::array<int, kTypeOptions> tabIndexes = {1, 2, 3, 4, 5, 7};
    for (int i = 0; i < kTypeOptions; ++i) {
      ControlDescription option;
      option.kind = ControlKind::kOptionButton;
      option.name = "optType";
      option.index = i;
      option.caption = captions[static_cast<std::size_t>(i)];
      option.left = 240;
      // Rows are 240 apart: option 0 sits at 360, option 5 at 1560.
      option.top = 360 + 240 * i;
      option.width = i == 5 ? 2655 : 2535;
      option.height = 255;
      option.tabIndex = tabIndexes[static_cast<std::size_t>(i)];
      option.group = "optType";
      option.initialValue = i == 0;
      f.controls.push_back(option);
    }
    f.controls.push_back(Label("Label3", "Parallelport-Adresse:", 600, 1845, 1455, 255, 8));
    ControlDescription address;
    address.kind = ControlKind::kTextBox;
    address.name = "txtAdress";
    address.left = 2075;
    address.top = 1800;
    address.width = 700;
    address.height = 285;
    address.tabIndex = 9;
    address.text = "&H378";
    f.controls.push_back(address);
    ControlDescription notice = Label(
        "Label2", "Achtung: Änderungen werden erst nach der nächsten Pluginaktivierung übernommen.",
        240, 2160, 2655, 615, 6);
    notice.wordWrap = true;
    f.controls.push_back(notice);
    return f;
  }();
  return form;
}

void frmConfig::Show() {
  module_.Services().Ui().ShowDialog(Description(), *this);
}

// A CardType that names no option leaves every option clear.
void frmConfig::Load(FormControls& controls) {
  // Shown in hexadecimal with its prefix: 888 becomes &H378.
  controls.SetText("txtAdress", "&H" + HexDigits(module_.ParPort));
  for (int i = 0; i < kTypeOptions; ++i) {
    // Each option is set or cleared explicitly, so CardType 3 leaves just index 2 selected.
    controls.SetValue("optType", i, module_.CardType == i + 1);
  }
}

// A number that does not fit ParPort is refused like text that is no number.
bool frmConfig::Unload(FormControls& controls) {
  const std::string& text = controls.Text("txtAdress");
  bool accepted = IsNumericText(text, module_.Services().UserNumberFormat());
  std::int32_t address = 0;
  if (accepted) {
    try {
      address = DoubleToInt32(ReadNumberLiteral(text));
    } catch (const RuntimeError&) {
      // The address is still 0 here, but the refusal below returns before it could be stored.
      accepted = false;
    }
  }
  if (!accepted) {
    module_.Services().Ui().ShowMessageBox(kInvalidAddressText, kInvalidAddressTitle,
                                           MessageIcon::kInformation);
    return false;
  }
  // Nothing in the module is written before this point, so a refused address leaves the interface
  // type unchanged too.
  module_.ParPort = address;
  for (int i = 0; i < kTypeOptions; ++i) {
    // With index 4 selected CardType becomes 5; with no option selected it keeps its value.
    if (controls.Value("optType", i)) module_.CardType = static_cast<std::uint8_t>(i + 1);
  }
  return true;
}

}  // namespace dmx::card
