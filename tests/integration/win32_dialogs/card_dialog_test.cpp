// The card plug-in's dialog as its DLL shows it under Wine, driven through the windows as a
// person drives them: the settings it loads, a refused close with its message box, a corrected
// close, the values at the next Enable and in the registry only after Term, and the output
// timer going on while the dialog is open.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "cardout/identity.h"
#include "platform/win32/form_window.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/wide_text.h"
#include "sim/dmxsim.h"
#include "tests/support/win32/message_pump.h"
#include "tests/support/win32/plugin_object.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

using test::PluginObject;
using test::PumpUntil;

constexpr char kFile[] = "Veltrano.out";
const std::string kSection = std::string("Plugins\\") + kFile;

std::string TextOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return win32::Narrow(text);
}

void SetText(HWND window, const wchar_t* text) {
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

bool Checked(HWND option) {
  return SendMessageW(option, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

BOOL CALLBACK NoteMessageBox(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

HWND MessageBoxOfThisThread() {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &NoteMessageBox, reinterpret_cast<LPARAM>(&box));
  return box;
}

// A person at the dialog: `act` runs on every tick of a thread timer while Configure runs,
// with the form window (or nullptr) and a message box of the thread (or nullptr).
std::function<void(HWND form, HWND box)>* person = nullptr;

void CALLBACK PersonLooks(HWND, UINT, UINT_PTR, DWORD) {
  if (person == nullptr) return;
  HWND box = MessageBoxOfThisThread();
  (*person)(box != nullptr ? nullptr : FindWindowW(win32::kFormWindowClass, nullptr), box);
}

class CardDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DmxSimReset();
    ASSERT_TRUE(plugin_.Valid());
    store_.Save(title_, kSection, "CardType", "6");
    store_.Save(title_, kSection, "ParPort", "888");
    store_.Save(title_, kSection, "ParPortWait", "5");
    ASSERT_TRUE(plugin_.Call("Init", {title_, std::string(kFile)}).Succeeded());
  }
  void TearDown() override {
    plugin_.Call("Disable");
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   (L"Software\\VB and VBA Program Settings\\" + win32::Widen(title_)).c_str());
  }

  // Configure, with `act` as the person at the screen until the call returns.
  test::CallOutcome ConfigureAs(std::function<void(HWND form, HWND box)> act) {
    person = &act;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &PersonLooks);
    test::CallOutcome outcome = plugin_.Call("Configure");
    KillTimer(nullptr, timer);
    person = nullptr;
    return outcome;
  }

  std::string Stored(const std::string& key) { return store_.Read(title_, kSection, key, "-"); }

  std::string title_ = "Dialog Desk " + std::to_string(GetCurrentProcessId());
  win32::RegistrySettingsStore store_;
  PluginObject plugin_{test::SimFolder() / "Veltrano.out.dll", cardout::kIdentity.classId};
};

TEST_F(CardDialogTest, ARefusedAddressKeepsTheWindowAndTheCorrectedOneIsTakenAtTheNextEnable) {
  std::string loadedText;
  bool loadedOption = false;
  bool otherOptionsClear = true;
  std::string boxTitle;
  std::string boxText;
  std::string textAfterRefusal;
  int step = 0;
  const test::CallOutcome configure = ConfigureAs([&](HWND form, HWND box) {
    if (step == 0 && form != nullptr) {
      HWND address = win32::FindControl(form, "txtAdress", -1);
      loadedText = TextOf(address);
      loadedOption = Checked(win32::FindControl(form, "optType", 5));
      for (int i = 0; i < 5; ++i)
        otherOptionsClear &= !Checked(win32::FindControl(form, "optType", i));
      SetText(address, L"12abc");
      SendMessageW(win32::FindControl(form, "optType", 2), BM_CLICK, 0, 0);
      PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
      step = 1;
    } else if (step == 1 && box != nullptr) {
      boxTitle = TextOf(box);
      boxText = TextOf(GetDlgItem(box, 0xFFFF));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      step = 2;
    } else if (step == 2 && form != nullptr && IsWindowEnabled(form)) {
      HWND address = win32::FindControl(form, "txtAdress", -1);
      textAfterRefusal = TextOf(address);
      SetText(address, L"&H3BC");
      SendMessageW(win32::FindControl(form, "optType", 5), BM_CLICK, 0, 0);
      PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
      step = 3;
    }
  });
  ASSERT_TRUE(configure.Succeeded()) << configure.text;
  EXPECT_FALSE(configure.True());
  EXPECT_EQ(step, 3);
  EXPECT_EQ(loadedText, "&H378");
  EXPECT_TRUE(loadedOption) << "DMXPCP (Parallelport Interface) selected for CardType 6";
  EXPECT_TRUE(otherOptionsClear);
  EXPECT_EQ(boxTitle, "Ungültige Addresse");
  EXPECT_EQ(boxText,
            "Keine gültige Parallelport-Addresse eingeben. Bitte geben Sie einen numerischen "
            "Wert ein.");
  EXPECT_EQ(textAfterRefusal, "12abc") << "the window stays with the text as typed";
  EXPECT_EQ(FindWindowW(win32::kFormWindowClass, nullptr), nullptr);

  // Nothing reaches the settings before Term.
  EXPECT_EQ(Stored("CardType"), "6");
  EXPECT_EQ(Stored("ParPort"), "888");

  // The next Enable opens the parallel interface at the new address.
  ASSERT_EQ(DmxSimSetParallelBase(0x3BC), 0);
  ASSERT_EQ(DmxSimSetParallelStatus(DMXSIM_PARALLEL_READY, 0), 0);
  ASSERT_TRUE(plugin_.Call("Enable").Succeeded());
  ASSERT_TRUE(plugin_.Call("SetChannel", {1, 77}).Succeeded());
  DmxSimParallelState parallel{};
  EXPECT_TRUE(PumpUntil([&] {
    DmxSimGetParallelState(&parallel);
    return parallel.levels[0] == 77;
  })) << "no level at the parallel interface at &H3BC";

  ASSERT_TRUE(plugin_.Call("Disable").Succeeded());
  ASSERT_TRUE(plugin_.Call("Term").Succeeded());
  EXPECT_EQ(Stored("CardType"), "6");
  EXPECT_EQ(Stored("ParPort"), "956");
}

TEST_F(CardDialogTest, TicksAndHostCallsGoOnWhileTheDialogIsOpen) {
  store_.Save(title_, kSection, "CardType", "3");
  ASSERT_TRUE(plugin_.Call("Init", {title_, std::string(kFile)}).Succeeded());
  DmxSimSetUsbIdentification(11);
  ASSERT_TRUE(plugin_.Call("Enable").Succeeded());
  DmxSimUsbState usb{};
  ASSERT_TRUE(PumpUntil([&] {
    DmxSimGetUsbState(&usb);
    return usb.frames > 0;
  }));

  // The dialog stays open until the USB interface has had five more frames from the timer; a
  // second call of the host arrives meanwhile, and its level goes out with the next frames.
  std::int32_t framesWhenShown = -1;
  std::int32_t framesWhileOpen = 0;
  bool nestedCallSucceeded = false;
  std::uint8_t levelWhileOpen = 0;
  const auto shownAt = std::chrono::steady_clock::now();
  const test::CallOutcome configure = ConfigureAs([&](HWND form, HWND) {
    if (form == nullptr) return;
    DmxSimGetUsbState(&usb);
    if (framesWhenShown < 0) {
      framesWhenShown = usb.frames;
      nestedCallSucceeded = plugin_.Call("SetChannel", {1, 99}).Succeeded();
    }
    framesWhileOpen = usb.frames - framesWhenShown;
    levelWhileOpen = usb.lastFrame[0];
    const bool enough = framesWhileOpen >= 5;
    const bool tooLong = std::chrono::steady_clock::now() - shownAt > std::chrono::seconds(10);
    if (enough || tooLong) PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  ASSERT_TRUE(configure.Succeeded()) << configure.text;
  EXPECT_GE(framesWhileOpen, 5);
  EXPECT_TRUE(nestedCallSucceeded);
  EXPECT_EQ(levelWhileOpen, 99);
}

}  // namespace
}  // namespace dmx::test
