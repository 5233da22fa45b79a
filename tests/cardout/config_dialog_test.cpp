// The card plug-in's configuration dialog: its layout, what it shows, what closing takes over.
#include <gmock/gmock.h>

#include "cardout/card_dialog_logic.h"
#include "tests/cardout/card_fixture.h"
#include "tests/support/form_check.h"

namespace dmx::test {
namespace {

using ::testing::IsEmpty;
using Texts = std::vector<std::string>;

class CardConfigTest : public CardFixture {
 protected:
  // The next close of the dialog first types `text` and, unless -1, selects option `option`.
  void Edit(const std::string& text, int option = -1) {
    platform.ui.dialogEdits.push_back([text, option](platform::FormControls& c) {
      c.SetText("txtAdress", text);
      if (option >= 0) c.SetValue("optType", option, true);
    });
  }
  std::vector<bool> Options(platform::FormControls& controls) {
    std::vector<bool> values;
    for (int i = 0; i < 6; ++i) values.push_back(controls.Value("optType", i));
    return values;
  }
};

// The window's layout is read back from the screen by the Windows dialog tests; here what the
// description itself must hold: a whole form, and the options in the order of the card types
// they stand for (option N is CardType N + 1).
TEST_F(CardConfigTest, TheFormIsWholeAndItsOptionsFollowTheCardTypes) {
  const platform::FormDescription& form = cardout::CardDialogLogic::Description();
  EXPECT_THAT(FormProblems(form), IsEmpty());
  EXPECT_EQ(form.caption, "Konfiguration");
  Texts options;
  for (int i = 0; i < 6; ++i) {
    options.push_back(form.controls[platform::FormControls(form).Find("optType", i)].caption);
  }
  EXPECT_EQ(options,
            (Texts{"1512A, 1512B-LC oder 1512B", "1512C", "USBDMX1 und USBDMX2", "PCMCIA-Interface",
                   "1514PCI und 2514PCI", "DMXPCP (Parallelport Interface)"}));
  const platform::ControlDescription& address =
      form.controls[platform::FormControls(form).Find("txtAdress", -1)];
  EXPECT_EQ(address.kind, platform::ControlKind::kTextBox);
  EXPECT_EQ(address.text, "&H378");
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
  platform.ui.whileDialogShown = [&](platform::FormControls& controls) {
    options = Options(controls);
  };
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
  EXPECT_EQ(platform.ui.boxes[0].icon, platform::MessageIcon::kInformation);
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
  contract::frmConfig* dialog = &module.FrmConfig();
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
  platform.ui.whileDialogShown = [&](platform::FormControls&) {
    Timer().Tick();
    frames = static_cast<int>(std::count(hardware.log.begin(), hardware.log.end(), "USB 4 512 9"));
  };
  driver.Configure();
  EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace dmx::test
