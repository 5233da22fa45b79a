// The card plug-in's configuration dialog: its layout, what it shows, what closing takes over.
#include "cardout/card_dialog_logic.h"
#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

using Texts = std::vector<std::string>;

class CardConfigTest : public CardFixture {
 protected:
  // The next close of the dialog first types `text` and, unless -1, selects option `option`.
  void Edit(const std::string& text, int option = -1) {
    platform.ui.dialogEdits.push_back([text, option](FormControls& c) {
      c.SetText("txtAdress", text);
      if (option >= 0) c.SetValue("optType", option, true);
    });
  }
  std::vector<bool> Options(FormControls& controls) {
    std::vector<bool> values;
    for (int i = 0; i < 6; ++i) values.push_back(controls.Value("optType", i));
    return values;
  }
};

TEST_F(CardConfigTest, DescriptionFollowsTheLayout) {
  const FormDescription& form = card::CardDialogLogic::Description();
  EXPECT_EQ(form.name, "frmConfig");
  EXPECT_EQ(form.caption, "Konfiguration");
  EXPECT_EQ(form.clientWidth, 3015);
  EXPECT_EQ(form.clientHeight, 2895);
  EXPECT_TRUE(form.toolWindow);
  EXPECT_TRUE(form.centered);
  struct Expected {
    ControlKind kind;
    const char* name;
    int index;
    const char* caption;
    int left, top, width, height, tabIndex;
  };
  const std::vector<Expected> expected = {
      {ControlKind::kLabel, "Label1", -1, "Interface-Typ:", 120, 120, 1095, 255, 0},
      {ControlKind::kOptionButton, "optType", 0, "1512A, 1512B-LC oder 1512B", 240, 360, 2535, 255,
       1},
      {ControlKind::kOptionButton, "optType", 1, "1512C", 240, 600, 2535, 255, 2},
      {ControlKind::kOptionButton, "optType", 2, "USBDMX1 und USBDMX2", 240, 840, 2535, 255, 3},
      {ControlKind::kOptionButton, "optType", 3, "PCMCIA-Interface", 240, 1080, 2535, 255, 4},
      {ControlKind::kOptionButton, "optType", 4, "1514PCI und 2514PCI", 240, 1320, 2535, 255, 5},
      {ControlKind::kOptionButton, "optType", 5, "DMXPCP (Parallelport Interface)", 240, 1560, 2655,
       255, 7},
      {ControlKind::kLabel, "Label3", -1, "Parallelport-Adresse:", 600, 1845, 1455, 255, 8},
      {ControlKind::kTextBox, "txtAdress", -1, "", 2075, 1800, 700, 285, 9},
      {ControlKind::kLabel, "Label2", -1,
       "Achtung: Änderungen werden erst nach der nächsten Pluginaktivierung übernommen.", 240, 2160,
       2655, 615, 6},
  };
  ASSERT_EQ(form.controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& c = form.controls[i];
    const auto& e = expected[i];
    SCOPED_TRACE(e.name + std::string(" ") + std::to_string(e.index));
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.index, e.index);
    EXPECT_EQ(c.caption, e.caption);
    EXPECT_EQ(std::tie(c.left, c.top, c.width, c.height, c.tabIndex),
              std::tie(e.left, e.top, e.width, e.height, e.tabIndex));
    EXPECT_EQ(c.group, c.kind == ControlKind::kOptionButton ? "optType" : "");
    EXPECT_EQ(c.initialValue, c.kind == ControlKind::kOptionButton && c.index == 0);
    EXPECT_EQ(c.wordWrap, c.name == "Label2");
  }
  EXPECT_EQ(form.controls[8].text, "&H378");
}

struct LoadCase {
  const char* name;
  std::uint8_t cardType;
  std::int32_t parPort;
  std::string text;
  int selected;  // -1: none
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
  return out << c.name;
}

class CardConfigLoadTest : public CardConfigTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(CardConfigLoadTest, ShowsTheAddressInHexAndSelectsTheType) {
  const LoadCase& c = GetParam();
  module.CardType = c.cardType;
  module.ParPort = c.parPort;
  std::vector<bool> options;
  platform.ui.whileDialogShown = [&](FormControls& controls) { options = Options(controls); };
  NewDriver().Configure();
  EXPECT_EQ(platform.ui.loadedTexts, Texts{c.text});
  std::vector<bool> expected(6, false);
  if (c.selected >= 0) expected[static_cast<std::size_t>(c.selected)] = true;
  EXPECT_EQ(options, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CardConfigLoadTest,
                         ::testing::Values(LoadCase{"Defaults", 1, 888, "&H378", 0},
                                           LoadCase{"Parallel", 6, 0x278, "&H278", 5},
                                           LoadCase{"Usb", 3, 0, "&H0", 2},
                                           LoadCase{"Negative", 2, -1, "&HFFFFFFFF", 1},
                                           LoadCase{"HighWord", 6, 0xD010, "&H0D010", 5},
                                           LoadCase{"BeforeInit", 0, 0, "&H0", -1},
                                           LoadCase{"TypeOutOfRange", 7, 888, "&H378", -1}),
                         CaseName());

struct CloseCase {
  std::string text;
  bool accepted;
  std::int32_t parPort;  // stored when accepted
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c) {
  return out << '"' << c.text << '"';
}

class CardConfigCloseTest : public CardConfigTest,
                            public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CardConfigCloseTest, TakesOverNumbersAndRefusesTheRest) {
  const CloseCase& c = GetParam();
  module.CardType = 1;
  module.ParPort = 111;
  Edit(c.text, 3);
  NewDriver().Configure();
  if (c.accepted) {
    EXPECT_EQ(platform.ui.dialogLog, (Texts{"shown Konfiguration", "closed"}));
    EXPECT_EQ(module.ParPort, c.parPort);
    EXPECT_EQ(module.CardType, 4);
    EXPECT_TRUE(platform.ui.boxes.empty());
  } else {
    // Every close is refused while the text stays; the fake then gives up.
    EXPECT_EQ(platform.ui.dialogLog,
              (Texts{"shown Konfiguration", "refused", "refused", "abandoned"}));
    EXPECT_EQ(module.ParPort, 111);
    EXPECT_EQ(module.CardType, 1);
    EXPECT_EQ(platform.ui.boxes.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardConfigCloseTest,
    ::testing::Values(CloseCase{"&H378", true, 888}, CloseCase{"888", true, 888},
                      CloseCase{"&h3bc", true, 956}, CloseCase{"378", true, 378},
                      CloseCase{"888.5", true, 888}, CloseCase{"889.5", true, 890},
                      CloseCase{" 42 ", true, 42}, CloseCase{"-5", true, -5},
                      CloseCase{"1e3", true, 1000}, CloseCase{"&O17", true, 15},
                      CloseCase{"&H8000", true, -32768}, CloseCase{"&HFFFF", true, -1},
                      CloseCase{"&H10000", true, 65536}, CloseCase{"&HFFFFFFFF", true, -1},
                      CloseCase{"&H0FFFF", true, 65535}, CloseCase{"&H00008000", true, 32768},
                      CloseCase{"&O177777", true, -1}, CloseCase{"&O0177777", true, 65535},
                      CloseCase{"-2147483648", true, INT32_MIN},
                      CloseCase{"2147483647", true, INT32_MAX}, CloseCase{"0x378", false, 0},
                      CloseCase{"12abc", false, 0}, CloseCase{"", false, 0},
                      CloseCase{"   ", false, 0}, CloseCase{"2147483648", false, 0},
                      CloseCase{"2147483647.5", false, 0}, CloseCase{"-1e10", false, 0}));

// A close with a text that is no number is refused with the box, both values stay, even with
// another option selected; the corrected text then closes and takes both over.
TEST_F(CardConfigTest, RefusedCloseThenCorrectedClose) {
  module.CardType = 2;
  module.ParPort = 888;
  std::vector<std::pair<std::uint8_t, std::int32_t>> whileRefused;
  platform.ui.whileBoxShown = [&](const FakeUi::Box&) {
    whileRefused.emplace_back(module.CardType, module.ParPort);
  };
  Edit("zzz", 5);
  Edit("&H278");
  NewDriver().Configure();
  EXPECT_EQ(platform.ui.dialogLog, (Texts{"shown Konfiguration", "refused", "closed"}));
  ASSERT_EQ(platform.ui.boxes.size(), 1u);
  EXPECT_EQ(platform.ui.boxes[0].text,
            "Keine gültige Parallelport-Addresse eingeben. Bitte geben Sie einen numerischen Wert "
            "ein.");
  EXPECT_EQ(platform.ui.boxes[0].title, "Ungültige Addresse");
  EXPECT_EQ(platform.ui.boxes[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(whileRefused, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{2, 888}}));
  EXPECT_EQ(module.CardType, 6);
  EXPECT_EQ(module.ParPort, 0x278);
}

TEST_F(CardConfigTest, TheLocalesDecimalCommaPassesTheTestButTheLiteralStopsAtIt) {
  platform.numberFormat = {",", "."};
  Edit("1,5");
  NewDriver().Configure();
  EXPECT_EQ(module.ParPort, 1);
}

// Four hex digits read as a signed 16-bit value; the dialog then shows its 32-bit pattern,
// which reads back as the same value.
TEST_F(CardConfigTest, NegativeShortHexRoundTrips) {
  auto& driver = NewDriver();
  Edit("&H8000");
  driver.Configure();
  EXPECT_EQ(module.ParPort, -32768);
  driver.Configure();
  EXPECT_EQ(platform.ui.loadedTexts, Texts{"&HFFFF8000"});
  EXPECT_EQ(module.ParPort, -32768);
}

TEST_F(CardConfigTest, OpeningAndClosingUneditedChangesNothing) {
  // 0xD010 is a typical address of a parallel port on a PCI card: as "&HD010" it would come
  // back as -12272.
  for (std::int32_t address : {0x3BC, 0x7FFF, 0x8000, 0xD010, 0xFFFF, 0x10000, -1, -32768}) {
    module.CardType = 5;
    module.ParPort = address;
    NewDriver().Configure();
    EXPECT_EQ(module.CardType, 5);
    EXPECT_EQ(module.ParPort, address) << platform.ui.loadedTexts.back();
  }
}

// With no option selected the type stays as it was.
TEST_F(CardConfigTest, ATypeThatNamesNoOptionSurvivesAClose) {
  module.CardType = 9;
  NewDriver().Configure();
  EXPECT_EQ(module.CardType, 9);
}

TEST_F(CardConfigTest, NewValuesTakeEffectAtTheNextEnableAndAreSavedByTerm) {
  hardware.parallel.emplace();
  hardware.parallel->base = 0x278;
  auto& driver = NewDriver();
  driver.Init("Host", "Veltrano.out");
  driver.Enable();
  EXPECT_EQ(module.PortState.ActiveType, 0);  // type 1, no card
  Edit("&H278", 5);
  driver.Configure();
  EXPECT_EQ(module.PortState.ActiveType, 0);  // the open interface is not touched
  EXPECT_TRUE(platform.settings.values.empty());
  driver.Disable();
  module.ParPortWait = 0;
  driver.Enable();
  EXPECT_EQ(module.PortState.ActiveType, 6);
  EXPECT_EQ(module.PortState.ParallelAddress, 0x278);
  EXPECT_EQ(hardware.parallel->data.size(), 8u);
  driver.Term();
  EXPECT_EQ((platform.settings.values[{"Host", "Plugins\\Veltrano.out", "CardType"}]), "6");
  EXPECT_EQ((platform.settings.values[{"Host", "Plugins\\Veltrano.out", "ParPort"}]), "632");
  EXPECT_EQ((platform.settings.values[{"Host", "Plugins\\Veltrano.out", "ParPortWait"}]), "0");
}

TEST_F(CardConfigTest, OneDialogObjectHoldingTheLatestDriver) {
  auto& first = NewDriver();
  auto& second = NewDriver();
  EXPECT_FALSE(first.Configure());
  frmConfig* dialog = &module.FrmConfig();
  EXPECT_EQ(references, 1);
  EXPECT_FALSE(second.Configure());
  EXPECT_EQ(&module.FrmConfig(), dialog);
  EXPECT_EQ(references, 1);
  EXPECT_EQ(platform.ui.dialogLog.size(), 4u);
}

TEST_F(CardConfigTest, FramesGoOnWhileTheDialogIsOpen) {
  auto& driver = NewDriver();
  module.CardType = 3;
  driver.Enable();
  driver.SetChannel(1, 9);
  int frames = 0;
  platform.ui.whileDialogShown = [&](FormControls&) {
    Timer().Tick();
    frames = static_cast<int>(std::count(hardware.log.begin(), hardware.log.end(), "USB 4 512 9"));
  };
  driver.Configure();
  EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace dmx::test
