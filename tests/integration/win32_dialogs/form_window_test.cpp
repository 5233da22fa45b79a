// Both configuration dialogs as Win32 windows, read back through Win32: the window, each
// control's class, text, styles and rectangle against the description, the first focus and the
// tab order; every caption whole in its control's font; and a picture of each, checked for its
// size and for content where each control is.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "cardout/card_dialog_logic.h"
#include "netout/net_dialog_logic.h"
#include "platform/win32/form_window.h"
#include "platform/win32/wide_text.h"

namespace dmx::test {
namespace {

// Selects one option at every showing, as the card dialog's load does; accepts every close.
class SelectingLogic final : public platform::DialogLogic {
 public:
  explicit SelectingLogic(int option = -1) : option_(option) {}
  void Load(platform::FormControls& controls) override {
    if (option_ >= 0) controls.SetValue("optType", option_, true);
    ++loads;
  }
  bool Unload(platform::FormControls&) override {
    ++unloads;
    return true;
  }
  int loads = 0;
  int unloads = 0;

 private:
  int option_;
};

std::function<void(HWND)>* pendingInspection = nullptr;

void CALLBACK InspectWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND form = FindWindowW(win32::kFormWindowClass, nullptr);
  if (form == nullptr || !IsWindowVisible(form) || pendingInspection == nullptr) return;
  KillTimer(nullptr, timer);
  auto* inspect = pendingInspection;
  pendingInspection = nullptr;
  (*inspect)(form);
  PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Shows the form; `inspect` runs once its window is up, and then the window is closed with the
// system's close command, as a person would close it.
void ShowAndInspect(const platform::FormDescription& form, platform::DialogLogic& logic,
                    std::function<void(HWND)> inspect) {
  pendingInspection = &inspect;
  SetTimer(nullptr, 0, 10, &InspectWhenShown);
  win32::ShowFormWindow(form, logic);
  pendingInspection = nullptr;
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return win32::Narrow(name);
}

std::string TextOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return win32::Narrow(text);
}

RECT ClientRectOf(HWND child, HWND form) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int ScreenDpiX() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int ScreenDpiY() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

bool HasStyle(HWND window, LONG_PTR bits) {
  return (GetWindowLongPtrW(window, GWL_STYLE) & bits) == bits;
}

// The names of the controls the Tab key visits from the first focus on, one round.
std::vector<std::string> TabRound(HWND form, HWND start) {
  std::vector<std::string> visited;
  HWND at = start;
  do {
    const win32::ControlName name = win32::ControlNameOf(at);
    visited.push_back(name.index >= 0 ? name.name + "(" + std::to_string(name.index) + ")"
                                      : name.name);
    at = GetNextDlgTabItem(form, at, FALSE);
  } while (at != nullptr && at != start && visited.size() < 20);
  return visited;
}

void ExpectWindowAsDescribed(HWND form, const platform::FormDescription& description) {
  EXPECT_EQ(TextOf(form), description.caption);
  const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(form, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU) << "close box";
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "thin caption, not in the task bar";
  EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr) << "modal without an owner";

  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, win32::TwipsToPixels(description.clientWidth, ScreenDpiX()));
  EXPECT_EQ(client.bottom, win32::TwipsToPixels(description.clientHeight, ScreenDpiY()));

  RECT frame{};
  GetWindowRect(form, &frame);
  EXPECT_LE(std::abs((frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2), 1);
}

void ExpectControlsAsDescribed(HWND form, const platform::FormDescription& description,
                               const platform::FormControls& loaded) {
  const int dpiX = ScreenDpiX();
  const int dpiY = ScreenDpiY();
  for (std::size_t i = 0; i < description.controls.size(); ++i) {
    const platform::ControlDescription& control = description.controls[i];
    SCOPED_TRACE(control.name + "(" + std::to_string(control.index) + ")");
    HWND child = win32::FindControl(form, control.name, control.index);
    ASSERT_NE(child, nullptr);
    const RECT rect = ClientRectOf(child, form);
    EXPECT_EQ(rect.left, win32::TwipsToPixels(control.left, dpiX));
    EXPECT_EQ(rect.top, win32::TwipsToPixels(control.top, dpiY));
    EXPECT_EQ(rect.right - rect.left, win32::TwipsToPixels(control.width, dpiX));
    EXPECT_EQ(rect.bottom - rect.top, win32::TwipsToPixels(control.height, dpiY));
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    switch (control.kind) {
      case platform::ControlKind::kLabel:
        EXPECT_EQ(ClassOf(child), "Static");
        EXPECT_EQ(TextOf(child), control.caption);
        EXPECT_FALSE(style & WS_TABSTOP);
        // SS_LEFT wraps at word breaks, SS_LEFTNOWORDWRAP does not.
        EXPECT_EQ(style & SS_TYPEMASK, control.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        break;
      case platform::ControlKind::kOptionButton:
        EXPECT_EQ(ClassOf(child), "Button");
        EXPECT_EQ(TextOf(child), control.caption);
        EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
        EXPECT_EQ(SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED, loaded.ValueAt(i));
        // One group: the first button opens it, the others belong to it.
        EXPECT_EQ((style & WS_GROUP) != 0, control.index == 0);
        break;
      case platform::ControlKind::kTextBox:
        EXPECT_EQ(ClassOf(child), "Edit");
        EXPECT_EQ(TextOf(child), loaded.TextAt(i));
        EXPECT_TRUE(style & WS_TABSTOP);
        EXPECT_TRUE(style & WS_GROUP);
        EXPECT_FALSE(style & ES_MULTILINE) << "single line";
        break;
    }
  }
}

// Every caption whole in the control's own font: its extent (after the option box for an
// option button) within the control's width, and a wrapping label's lines within its height.
// Each caption that does not fit is one line with its figures.
std::vector<std::string> CaptionsThatDoNotFit(HWND form,
                                              const platform::FormDescription& description) {
  std::vector<std::string> problems;
  const int dpiX = ScreenDpiX();
  // The option box, then the space the button leaves before its text.
  const int optionBox = GetSystemMetrics(SM_CXMENUCHECK) + MulDiv(4, dpiX, 96);
  for (const platform::ControlDescription& control : description.controls) {
    if (control.kind == platform::ControlKind::kTextBox) continue;
    HWND child = win32::FindControl(form, control.name, control.index);
    const std::string name = control.name + "(" + std::to_string(control.index) + ")";
    if (child == nullptr) {
      problems.push_back(name + ": no window");
      continue;
    }
    RECT client{};
    GetClientRect(child, &client);
    HDC dc = GetDC(child);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)));
    const std::wstring text = win32::Widen(control.caption);
    const bool wraps = control.kind == platform::ControlKind::kLabel && control.wordWrap;
    const int lead = control.kind == platform::ControlKind::kOptionButton ? optionBox : 0;
    SIZE extent{};
    if (wraps) {
      RECT lines{0, 0, client.right, 0};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lines,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
      extent = {lines.right, lines.bottom};
    } else {
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    }
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    if (lead + extent.cx > client.right) {
      problems.push_back(name + " \"" + control.caption + "\": " + std::to_string(lead) + " + " +
                         std::to_string(extent.cx) + " px wide in " + std::to_string(client.right) +
                         " px");
    }
    if (extent.cy > client.bottom) {
      problems.push_back(name + " \"" + control.caption + "\": " + std::to_string(extent.cy) +
                         " px high in " + std::to_string(client.bottom) + " px");
    }
  }
  return problems;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

// The face the system realises for `font`: what it was asked for, or the face the system's
// substitutes put in for that name; anything else is a stand-in for a font that is missing.
void ExpectFontInstalled(HFONT font) {
  LOGFONTW asked{};
  ASSERT_NE(GetObjectW(font, sizeof asked, &asked), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t realised[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, realised);
  SelectObject(dc, old);
  DeleteDC(dc);
  wchar_t substitute[LF_FACESIZE] = {};
  DWORD size = sizeof substitute;
  RegGetValueW(HKEY_LOCAL_MACHINE,
               L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
               asked.lfFaceName, RRF_RT_REG_SZ, nullptr, substitute, &size);
  EXPECT_TRUE(lstrcmpiW(realised, asked.lfFaceName) == 0 || lstrcmpiW(realised, substitute) == 0)
      << win32::Narrow(asked.lfFaceName) << " (" << win32::Narrow(substitute) << ") is drawn as "
      << win32::Narrow(realised);
}

// The dialog font the layout was made for, and the symbol font the caption's close box is
// drawn with (a letter where it is missing).
TEST(FormWindowTest, TheDialogFontAndTheCaptionButtonFontAreInstalled) {
  ExpectFontInstalled(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  HFONT marlett = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, 0, 0, 0,
                              0, L"Marlett");
  ExpectFontInstalled(marlett);
  DeleteObject(marlett);
}

// A picture of the window as the screen shows it, as a 32-bit top-down bitmap.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

Picture TakePicture(HWND form) {
  RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT frame{};
  GetWindowRect(form, &frame);
  Picture picture{frame.right - frame.left, frame.bottom - frame.top, {}};
  picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, frame.left, frame.top, SRCCOPY);
  GdiFlush();
  std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * sizeof(std::uint32_t));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

void WriteBitmap(const Picture& picture, const std::filesystem::path& path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  header.biHeight = -picture.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const auto imageBytes = static_cast<DWORD>(picture.pixels.size() * sizeof(std::uint32_t));
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + imageBytes;
  // Opaque, for the programs that read the fourth byte as alpha.
  std::vector<std::uint32_t> opaque(picture.pixels);
  for (std::uint32_t& pixel : opaque) pixel |= 0xFF000000u;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(opaque.data()), static_cast<std::streamsize>(imageBytes));
}

// How many pixels of the control's rectangle differ from the colour of its first pixel: text,
// a radio circle or an edit frame, where a blank picture has none.
int MarkedPixels(const Picture& picture, HWND form, HWND child) {
  RECT rect = ClientRectOf(child, form);
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  RECT frame{};
  GetWindowRect(form, &frame);
  OffsetRect(&rect, origin.x - frame.left, origin.y - frame.top);
  const std::uint32_t background = picture.At(rect.left, rect.top) & 0xFFFFFFu;
  int marked = 0;
  for (int y = rect.top; y < rect.bottom && y < picture.height; ++y) {
    for (int x = rect.left; x < rect.right && x < picture.width; ++x) {
      if ((picture.At(x, y) & 0xFFFFFFu) != background) ++marked;
    }
  }
  return marked;
}

void CheckPicture(HWND form, const platform::FormDescription& description,
                  const std::string& fileName) {
  const Picture picture = TakePicture(form);
  RECT frame{};
  GetWindowRect(form, &frame);
  EXPECT_EQ(picture.width, frame.right - frame.left);
  EXPECT_EQ(picture.height, frame.bottom - frame.top);
  if (const char* folder = std::getenv("DMX_SCREENSHOT_DIR"); folder != nullptr && *folder) {
    WriteBitmap(picture, std::filesystem::path(folder) / fileName);
  }
  for (const platform::ControlDescription& control : description.controls) {
    SCOPED_TRACE(control.name + "(" + std::to_string(control.index) + ")");
    EXPECT_GT(MarkedPixels(picture, form, win32::FindControl(form, control.name, control.index)),
              10);
  }
}

TEST(FormWindowTest, TheCardDialogIsLaidOutAsDescribed) {
  const platform::FormDescription& description = cardout::CardDialogLogic::Description();
  SelectingLogic logic(5);
  platform::FormControls loaded(description);
  loaded.SetValue("optType", 5, true);
  bool inspected = false;
  ShowAndInspect(description, logic, [&](HWND form) {
    inspected = true;
    ExpectWindowAsDescribed(form, description);
    ExpectControlsAsDescribed(form, description, loaded);
    // Labels take no focus: the keyboard goes from the option group (at its selected button) to
    // the text box and back.
    const std::vector<std::string> round = TabRound(form, GetFocus());
    EXPECT_EQ(round, (std::vector<std::string>{"optType(5)", "txtAdress"}));
    EXPECT_EQ(Lines(CaptionsThatDoNotFit(form, description)), "");
    CheckPicture(form, description, "card-dialog.bmp");
  });
  EXPECT_TRUE(inspected);
  EXPECT_EQ(logic.loads, 1);
  EXPECT_EQ(logic.unloads, 1);
}

TEST(FormWindowTest, TheNetworkDialogIsLaidOutAsDescribed) {
  const platform::FormDescription& description = netout::NetDialogLogic::Description();
  SelectingLogic logic;
  platform::FormControls loaded(description);
  bool inspected = false;
  ShowAndInspect(description, logic, [&](HWND form) {
    inspected = true;
    ExpectWindowAsDescribed(form, description);
    ExpectControlsAsDescribed(form, description, loaded);
    EXPECT_EQ(win32::ControlNameOf(GetFocus()).name, "txtIP") << "the text box has the first focus";
    EXPECT_EQ(TabRound(form, GetFocus()), (std::vector<std::string>{"txtIP"}));
    EXPECT_EQ(Lines(CaptionsThatDoNotFit(form, description)), "");
    CheckPicture(form, description, "network-dialog.bmp");
  });
  EXPECT_TRUE(inspected);
}

// The tab stop of the option group follows the selection, so Tab enters the group where the
// person left it.
TEST(FormWindowTest, ClickingAnOptionMovesTheGroupsTabStop) {
  const platform::FormDescription& description = cardout::CardDialogLogic::Description();
  SelectingLogic logic(0);
  ShowAndInspect(description, logic, [&](HWND form) {
    SendMessageW(win32::FindControl(form, "optType", 3), BM_CLICK, 0, 0);
    EXPECT_TRUE(HasStyle(win32::FindControl(form, "optType", 3), WS_TABSTOP));
    EXPECT_FALSE(HasStyle(win32::FindControl(form, "optType", 0), WS_TABSTOP));
    EXPECT_EQ(SendMessageW(win32::FindControl(form, "optType", 0), BM_GETCHECK, 0, 0),
              BST_UNCHECKED);
  });
}

class RefusingLogic final : public platform::DialogLogic {
 public:
  void Load(platform::FormControls& controls) override { controls.SetText("txtIP", "loaded"); }
  bool Unload(platform::FormControls& controls) override {
    texts.push_back(controls.Text("txtIP"));
    return texts.size() > 1;
  }
  std::vector<std::string> texts;
};

std::vector<std::string> seenWhileOpen;

void CALLBACK TypeAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND form = FindWindowW(win32::kFormWindowClass, nullptr);
  if (form == nullptr) return;
  HWND text = win32::FindControl(form, "txtIP", -1);
  if (seenWhileOpen.empty()) {
    SendMessageW(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
    seenWhileOpen.push_back(TextOf(text));
    PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    KillTimer(nullptr, timer);
    seenWhileOpen.push_back(TextOf(text));
    PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

// A refused close keeps the window with the text as typed; the next close is accepted.
TEST(FormWindowTest, ARefusedCloseKeepsTheWindowAsTyped) {
  RefusingLogic logic;
  seenWhileOpen.clear();
  SetTimer(nullptr, 0, 10, &TypeAndClose);
  win32::ShowFormWindow(netout::NetDialogLogic::Description(), logic);
  EXPECT_EQ(logic.texts, (std::vector<std::string>{"typed", "typed"}));
  EXPECT_EQ(seenWhileOpen, (std::vector<std::string>{"typed", "typed"}));
  EXPECT_EQ(FindWindowW(win32::kFormWindowClass, nullptr), nullptr);
}

class ThrowingLogic final : public platform::DialogLogic {
 public:
  void Load(platform::FormControls&) override {}
  bool Unload(platform::FormControls&) override { throw base::RuntimeError(40006, "closed"); }
};

void CALLBACK CloseAtOnce(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND form = FindWindowW(win32::kFormWindowClass, nullptr);
  if (form == nullptr) return;
  KillTimer(nullptr, timer);
  PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// An error of Unload cannot cross the window procedure: it ends the window and is raised to the
// caller, as on Linux.
TEST(FormWindowTest, AnErrorOfUnloadEndsTheWindowAndReachesTheCaller) {
  ThrowingLogic logic;
  SetTimer(nullptr, 0, 10, &CloseAtOnce);
  try {
    win32::ShowFormWindow(netout::NetDialogLogic::Description(), logic);
    FAIL() << "no error";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 40006);
  }
  EXPECT_EQ(FindWindowW(win32::kFormWindowClass, nullptr), nullptr);
}

TEST(FormWindowTest, TwipsBecomePixelsAtTheScreensDpi) {
  EXPECT_EQ(win32::TwipsToPixels(3015, 96), 201);
  EXPECT_EQ(win32::TwipsToPixels(2895, 96), 193);
  EXPECT_EQ(win32::TwipsToPixels(2075, 96), 138);   // 138.33
  EXPECT_EQ(win32::TwipsToPixels(3975, 120), 331);  // 331.25
  EXPECT_EQ(win32::TwipsToPixels(285, 144), 29);    // 28.5 rounds up
}

}  // namespace
}  // namespace dmx::test
