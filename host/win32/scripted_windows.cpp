/*
 * Finds the message boxes shown on the host's own thread, prints each one and presses OK when its
 * time has come. StartScriptedWindows sets a timer whose callback runs in whichever message loop
 * is active, so a modal box is noticed from inside its own loop. The Queue functions and the
 * callback share one State, and queued box answers are used in the order they came.
 */
#include "host/win32/scripted_windows.h"

#include <windows.h>

#include <deque>

#include "platform/win32/wide_text.h"

namespace dmx::host {
namespace {

// The static control that holds a message box's text.
constexpr int kBoxTextControl = 0xFFFF;
// A box is noticed at a timer tick, not at the moment it opens, and holding times are checked at
// the same pace.
constexpr UINT kLookEveryMs = 20;

struct State {
  std::FILE* transcript = stdout;
  bool interactive = false;
  std::deque<std::uint32_t> boxAnswers;
  std::deque<DialogAnswer> dialogAnswers;
  HWND box = nullptr;     // the box being held
  bool answered = false;  // whether the box being held is to be pressed
  // In GetTickCount64 milliseconds; read only while `answered` is set.
  ULONGLONG pressAt = 0;
};

State& Current() {
  static State state;
  return state;
}

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The extra character makes room for the terminating zero; the resize then cuts the text to what
  // was really copied, or to nothing on failure.
  int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return win32::Narrow(text);
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  // #32770 is the system's window class for dialogs, message boxes included. Returning FALSE ends
  // the enumeration at the first visible one.
  if (std::wstring_view(className) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Runs inside every message loop of the thread, the boxes' own included.
void CALLBACK LookForBoxes(HWND, UINT, UINT_PTR, DWORD) {
  State& state = Current();
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) {
    // Forgetting the box here lets the next one count as new even if the system reuses the handle.
    state.box = nullptr;
    return;
  }
  if (box != state.box) {
    state.box = box;
    HWND text = GetDlgItem(box, kBoxTextControl);
    std::string line = "MessageBox \"" + WindowText(box) +
                       "\": " + (text != nullptr ? WindowText(text) : std::string());
    std::fputs((line + "\n").c_str(), state.transcript);
    std::fflush(state.transcript);
    std::uint32_t hold = 0;
    // With no answer queued, an interactive run leaves the box to the person, while any other run
    // presses it with a hold of 0, in this same tick.
    state.answered = !state.boxAnswers.empty() || !state.interactive;
    if (!state.boxAnswers.empty()) {
      hold = state.boxAnswers.front();
      state.boxAnswers.pop_front();
    }
    state.pressAt = GetTickCount64() + hold;
  }
  if (state.answered && GetTickCount64() >= state.pressAt) {
    // Posted, so the callback returns before the box closes. Clearing the flag keeps a box still
    // open at the next tick from being pressed twice.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    state.answered = false;
  }
}

}  // namespace

void StartScriptedWindows(std::FILE* transcript, bool interactive) {
  State& state = Current();
  state.transcript = transcript;
  state.interactive = interactive;
  // A timer without a window belongs to the calling thread, so this must run on the thread that
  // shows the boxes.
  SetTimer(nullptr, 0, kLookEveryMs, LookForBoxes);
}

void QueueBoxAnswer(std::uint32_t milliseconds) {
  Current().boxAnswers.push_back(milliseconds);
}

void QueueDialogAnswer(const DialogAnswer& answer) {
  Current().dialogAnswers.push_back(answer);
}

}  // namespace dmx::host
