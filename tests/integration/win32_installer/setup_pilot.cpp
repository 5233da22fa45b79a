// dmx_setup_pilot PLAN TRANSCRIPT PROGRAM [ARG...]: runs PROGRAM (a setup or an uninstaller) and
// goes through its windows as a person would, one step of PLAN a line, writing what each window
// shows to TRANSCRIPT (UTF-8):
//   page            wait for the wizard's next page (a new inner page with its first button
//                   enabled and its texts settled) and write it down
//   dump            write the wizard's page down again as it is now, once its texts settle
//   box             wait for a dialog window of its own (a message box, the language choice)
//                   and write it down
//   press ID        press the button ID of the window written down last
//   type ID TEXT    put TEXT into its control ID
//   check ID 0|1    clear or check its check box ID
//   select ID TEXT  select the entry TEXT of its combo box ID
//   touch PATH      create the file PATH (to let a helper go)
//   gone PATH       wait until there is no file PATH (the helper has gone)
//   end             wait until the program has ended and no window is left; writes its exit code
// A window is written as "== page" or "== box", its caption, and a line per visible control
// with a text: "ID CLASS: TEXT" (a second line of a text indented), a button's state after it.
// Exit status 0 when every step was done; 1 when one could not be, with what was on the screen.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStepDeadlineMs = 60000;
constexpr DWORD kLookMs = 50;

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  std::wstring text(4096, L'\0');
  const LRESULT copied =
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

bool IsDialog(HWND window) {
  return ClassOf(window) == L"#32770";
}

// The visible dialog child of a wizard: its current page.
HWND InnerPage(HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsDialog(child) && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

std::vector<HWND> VisibleDialogs() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        if (IsWindowVisible(window) && IsDialog(window)) {
          reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The window as the transcript writes it.
std::string Describe(HWND window, const char* kind) {
  std::string caption = Narrow(TextOf(window));
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  std::string out = std::string("== ") + kind + "\ncaption: " + caption + "\n";
  std::vector<HWND> children;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM context) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (!IsWindowVisible(child) || IsDialog(child)) continue;
    // A control inside a hidden page is not seen either.
    if (HWND parent = GetParent(child); parent != window && !IsWindowVisible(parent)) continue;
    const std::wstring type = ClassOf(child);
    // A picture's text names its resource.
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (type == L"Static" &&
        ((style & SS_TYPEMASK) == SS_BITMAP || (style & SS_TYPEMASK) == SS_ICON)) {
      continue;
    }
    std::wstring text = TextOf(child);
    if (text.empty() && type != L"Edit") continue;
    std::string line = std::to_string(GetDlgCtrlID(child)) + " " + Narrow(type) + ": ";
    // Each line of the text without the blanks at its end, the further ones indented.
    std::string shown;
    for (char c : Narrow(text)) {
      if (c == '\r') continue;
      if (c == '\n') {
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        shown += "\n    ";
        continue;
      }
      shown += c;
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    line += shown;
    if (type == L"Button") {
      const LONG button = style & BS_TYPEMASK;
      if (button == BS_AUTOCHECKBOX || button == BS_CHECKBOX || button == BS_AUTORADIOBUTTON ||
          button == BS_RADIOBUTTON) {
        line += SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? " [x]" : " [ ]";
      }
    }
    if (!IsWindowEnabled(child)) line += " (disabled)";
    out += line + "\n";
  }
  return out;
}

class Pilot {
 public:
  Pilot(std::ofstream& transcript, HANDLE process) : transcript_(transcript), process_(process) {}

  bool Step(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (verb == "page") return WaitForPage();
    if (verb == "dump") return Settled(wizard_, "page");
    if (verb == "box") return WaitForBox();
    if (verb == "press") return Press(std::stoi(rest));
    if (verb == "type" || verb == "select" || verb == "check") {
      const std::size_t blank = rest.find(' ');
      const int id = std::stoi(rest.substr(0, blank));
      const std::wstring value = blank == std::string::npos ? L"" : Widen(rest.substr(blank + 1));
      return Set(verb, id, value);
    }
    if (verb == "touch") {
      HANDLE file = CreateFileW(Widen(rest).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return Fail("cannot create " + rest);
      CloseHandle(file);
      return true;
    }
    if (verb == "gone") {
      const DWORD start = GetTickCount();
      while (GetFileAttributesW(Widen(rest).c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > kStepDeadlineMs) return Fail(rest + " is still there");
        Sleep(kLookMs);
      }
      return true;
    }
    if (verb == "end") return End();
    return Fail("unknown step: " + line);
  }

  bool Fail(const std::string& why) {
    transcript_ << "== failed: " << why << "\n";
    for (HWND window : VisibleDialogs()) transcript_ << Describe(window, "on the screen");
    transcript_.flush();
    return false;
  }

 private:
  // Waits for a wizard whose page is not the last one written down and whose first button is
  // enabled (Next, Install, Finish: the page is ready for a person), then for its texts to stay
  // the same from one look to the next.
  bool WaitForPage() {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kStepDeadlineMs) {
      for (HWND window : VisibleDialogs()) {
        HWND page = InnerPage(window);
        HWND first = GetDlgItem(window, IDOK);
        if (page != nullptr && page != page_ && first != nullptr && IsWindowEnabled(first)) {
          wizard_ = window;
          page_ = page;
          return Settled(window, "page");
        }
      }
      Sleep(kLookMs);
    }
    return Fail("no new page");
  }

  bool WaitForBox() {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kStepDeadlineMs) {
      for (HWND window : VisibleDialogs()) {
        if (window != box_ && window != wizard_ && InnerPage(window) == nullptr) {
          box_ = window;
          return Settled(window, "box");
        }
      }
      Sleep(kLookMs);
    }
    return Fail("no dialog box");
  }

  bool Settled(HWND window, const char* kind) {
    if (window == nullptr || !IsWindow(window)) return Fail(std::string("no ") + kind);
    std::string last = Describe(window, kind);
    const DWORD start = GetTickCount();
    for (;;) {
      Sleep(kLookMs);
      if (!IsWindow(window)) return Fail(std::string("the ") + kind + " went away");
      std::string now = Describe(window, kind);
      if (now == last) break;
      if (GetTickCount() - start > kStepDeadlineMs) return Fail("the texts kept changing");
      last = now;
    }
    current_ = window;
    transcript_ << last;
    transcript_.flush();
    return true;
  }

  HWND Control(int id) {
    if (current_ == nullptr) return nullptr;
    std::vector<HWND> children;
    EnumChildWindows(
        current_,
        [](HWND child, LPARAM context) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    HWND found = nullptr;
    for (HWND child : children) {
      if (GetDlgCtrlID(child) != id || IsDialog(child)) continue;
      if (IsWindowVisible(child)) return child;
      if (found == nullptr) found = child;
    }
    return found;
  }

  // As a click reaches the window that owns the button.
  bool Press(int id) {
    HWND button = Control(id);
    if (button == nullptr) return Fail("no button " + std::to_string(id));
    if (!IsWindowEnabled(button)) return Fail("button " + std::to_string(id) + " is disabled");
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return true;
  }

  bool Set(const std::string& verb, int id, const std::wstring& value) {
    HWND control = Control(id);
    if (control == nullptr) return Fail("no control " + std::to_string(id));
    if (verb == "type") {
      SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    } else if (verb == "check") {
      SendMessageW(control, BM_SETCHECK, value == L"1" ? BST_CHECKED : BST_UNCHECKED, 0);
    } else if (SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(value.c_str())) == CB_ERR) {
      return Fail("no entry " + Narrow(value) + " in " + std::to_string(id));
    }
    return true;
  }

  bool End() {
    if (WaitForSingleObject(process_, kStepDeadlineMs * 2) != WAIT_OBJECT_0) {
      return Fail("the program did not end");
    }
    const DWORD start = GetTickCount();
    while (!VisibleDialogs().empty()) {
      if (GetTickCount() - start > kStepDeadlineMs) return Fail("windows are left");
      Sleep(kLookMs);
    }
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    transcript_ << "== end\nexit " << status << "\n";
    transcript_.flush();
    return true;
  }

  std::ofstream& transcript_;
  HANDLE process_;
  HWND wizard_ = nullptr;
  HWND page_ = nullptr;
  HWND box_ = nullptr;
  HWND current_ = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: dmx_setup_pilot PLAN TRANSCRIPT PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  std::ifstream plan{std::filesystem::path(argv[1])};
  std::ofstream transcript(std::filesystem::path(argv[2]), std::ios::binary);
  if (!plan || !transcript) {
    std::fputs("dmx_setup_pilot: cannot read the plan or write the transcript\n", stderr);
    return 2;
  }
  // The program's command line: its arguments as this program got them, the program quoted.
  std::wstring command = L"\"" + std::wstring(argv[3]) + L"\"";
  for (int i = 4; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    transcript << "== failed: cannot start the program (" << GetLastError() << ")\n";
    return 1;
  }
  CloseHandle(process.hThread);
  Pilot pilot(transcript, process.hProcess);
  std::string line;
  int status = 0;
  while (std::getline(plan, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!pilot.Step(line)) {
      status = 1;
      TerminateProcess(process.hProcess, 1);
      break;
    }
  }
  CloseHandle(process.hProcess);
  return status;
}
