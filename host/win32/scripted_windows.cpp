#include "host/win32/scripted_windows.h"

#include <windows.h>

#include <deque>
#include <optional>

#include "platform/win32/form_window.h"
#include "platform/win32/wide_text.h"

namespace dmx::host {
namespace {

constexpr UINT kWatchPeriodMs = 10;
constexpr int kMessageBoxTextId = 0xFFFF;  // the static control that holds a box's text

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return win32::Narrow(text);
}

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t found[64];
  return GetClassNameW(window, found, 64) > 0 && lstrcmpiW(found, name) == 0;
}

struct ThreadWindows {
  HWND box = nullptr;
  HWND form = nullptr;
};

BOOL CALLBACK NoteWindow(HWND window, LPARAM context) {
  auto* found = reinterpret_cast<ThreadWindows*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  if (found->box == nullptr && IsClass(window, L"#32770")) found->box = window;
  if (found->form == nullptr && IsClass(window, win32::kFormWindowClass)) found->form = window;
  return TRUE;
}

ThreadWindows FindThreadWindows() {
  ThreadWindows found;
  EnumThreadWindows(GetCurrentThreadId(), &NoteWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// One window being answered: when it appeared, and whether a person has it instead.
struct Watched {
  HWND window = nullptr;
  std::string caption;
  bool person = false;
  std::optional<WindowAnswer> answer;
  DWORD since = 0;
  bool closeRequested = false;
};

class Watcher {
 public:
  void Start(std::FILE* transcript, bool interactive) {
    transcript_ = transcript != nullptr ? transcript : stdout;
    interactive_ = interactive;
    if (timer_ == 0) timer_ = SetTimer(nullptr, 0, kWatchPeriodMs, &Watcher::OnTimer);
    // A dialog's end is seen as it happens, so its line comes before the result of the call
    // that showed it.
    if (hook_ == nullptr) {
      hook_ = SetWindowsHookExW(WH_CBT, &Watcher::OnWindowEvent, nullptr, GetCurrentThreadId());
    }
  }

  void Stop() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    timer_ = 0;
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
  }

  std::deque<std::uint32_t> boxAnswers;
  std::deque<WindowAnswer> dialogAnswers;

 private:
  static LRESULT CALLBACK OnWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
    Watcher& self = Instance();
    if (code == HCBT_DESTROYWND) {
      try {
        self.DialogDestroyed(reinterpret_cast<HWND>(wParam));
      } catch (...) {
      }
    }
    return CallNextHookEx(self.hook_, code, wParam, lParam);
  }

  void DialogDestroyed(HWND window) {
    if (window == nullptr || window != dialog_.window) return;
    if (dialog_.closeRequested) Print(DialogLine(" closed"));
    dialog_ = {};
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    // Nothing may leave a timer procedure.
    try {
      Instance().Look();
    } catch (...) {
    }
  }

  void Print(const std::string& line) {
    std::fputs(line.c_str(), transcript_);
    std::fputc('\n', transcript_);
    std::fflush(transcript_);
  }

  void Look() {
    if (looking_) return;  // an answer that opened a nested loop
    looking_ = true;
    const ThreadWindows windows = FindThreadWindows();
    LookAtBox(windows.box);
    if (windows.box == nullptr) LookAtDialog(windows.form);
    looking_ = false;
  }

  void LookAtBox(HWND box) {
    if (box == nullptr) {
      box_ = {};
      return;
    }
    if (box != box_.window) {
      box_ = {.window = box, .since = GetTickCount()};
      if (!boxAnswers.empty()) {
        box_.answer = WindowAnswer{.waitMs = boxAnswers.front()};
        boxAnswers.pop_front();
      } else if (interactive_) {
        box_.person = true;
      } else {
        box_.answer = WindowAnswer{};
      }
      if (!box_.person) {
        Print("MessageBox \"" + WindowText(box) +
              "\": " + WindowText(GetDlgItem(box, kMessageBoxTextId)));
      }
    }
    if (box_.person || box_.closeRequested) return;
    if (GetTickCount() - box_.since >= box_.answer->waitMs) {
      box_.closeRequested = true;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
  }

  void LookAtDialog(HWND form) {
    if (dialog_.window != nullptr && dialog_.window != form) dialog_ = {};
    if (form == nullptr) return;
    if (dialog_.window == nullptr) {
      dialog_ = {.window = form, .caption = WindowText(form)};
      if (!NextDialogAnswer(false)) return;
      Print(DialogLine(" shown"));
      return;
    }
    if (dialog_.person) return;
    if (dialog_.closeRequested) {
      // Still open, with no box of its Unload up: the close was refused.
      if (!IsWindowEnabled(form)) return;
      Print(DialogLine(" close refused"));
      dialog_.closeRequested = false;
      if (!NextDialogAnswer(true)) return;
      if (!dialog_.answer) {
        Print(DialogLine(" abandoned: no further answer"));
        dialog_ = {};
        DestroyWindow(form);
      }
      return;
    }
    if (GetTickCount() - dialog_.since < dialog_.answer->waitMs) return;
    Apply(form, *dialog_.answer);
    dialog_.closeRequested = true;
    PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  // The next answer for the dialog; false when the person at the screen has it instead. Without
  // a queued answer a host that is not interactive closes it unedited, and after a refusal has
  // none (the dialog is abandoned).
  bool NextDialogAnswer(bool afterRefusal) {
    dialog_.since = GetTickCount();
    if (!dialogAnswers.empty()) {
      dialog_.answer = std::move(dialogAnswers.front());
      dialogAnswers.pop_front();
      return true;
    }
    if (interactive_) {
      dialog_.person = true;
      return false;
    }
    dialog_.answer = afterRefusal ? std::nullopt : std::optional<WindowAnswer>(WindowAnswer{});
    return true;
  }

  // Sets each value through the control's window, as typing or clicking would.
  void Apply(HWND form, const WindowAnswer& answer) {
    for (const auto& [name, value] : answer.values) {
      if (HWND text = win32::FindControl(form, name, -1);
          text != nullptr && IsClass(text, L"Edit")) {
        SendMessageW(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(win32::Widen(value).c_str()));
        continue;
      }
      int index = -1;
      try {
        std::size_t used = 0;
        index = std::stoi(value, &used);
        if (used != value.size()) index = -1;
      } catch (...) {
        index = -1;
      }
      HWND option = index >= 0 ? win32::FindControl(form, name, index) : nullptr;
      if (option != nullptr && IsClass(option, L"Button")) {
        SendMessageW(option, BM_CLICK, 0, 0);
        continue;
      }
      Print(DialogLine(": no control " + name + "=" + value));
    }
  }

  std::string DialogLine(const std::string& what) const {
    return "Dialog \"" + dialog_.caption + "\"" + what;
  }

 public:
  static Watcher& Instance() {
    static Watcher* watcher = new Watcher();
    return *watcher;
  }

 private:
  std::FILE* transcript_ = stdout;
  bool interactive_ = false;
  UINT_PTR timer_ = 0;
  HHOOK hook_ = nullptr;
  bool looking_ = false;
  Watched box_;
  Watched dialog_;
};

}  // namespace

void StartScriptedWindows(std::FILE* transcript, bool interactive) {
  Watcher::Instance().Start(transcript, interactive);
}

void StopScriptedWindows() {
  Watcher::Instance().Stop();
}

void QueueBoxAnswer(std::uint32_t waitMs) {
  Watcher::Instance().boxAnswers.push_back(waitMs);
}

void QueueDialogAnswer(const WindowAnswer& answer) {
  Watcher::Instance().dialogAnswers.push_back(answer);
}

}  // namespace dmx::host
