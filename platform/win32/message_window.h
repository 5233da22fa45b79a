// A module's hidden window (its frmMain): a message-only window on the thread that created it,
// which receives the module's timer and socket notifications through that thread's message
// loop, so they run on the host's thread between its calls and inside its modal windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>

namespace dmx::win32 {

class MessageWindow {
 public:
  using Handler = std::function<void(WPARAM wParam, LPARAM lParam)>;

  // Creates the window on the calling thread; raises RuntimeError when the system refuses.
  MessageWindow();
  // Destroys the window only on its own thread: a module unloaded from another thread (or at
  // process exit, under the loader lock) leaves it to the system rather than risk a deadlock,
  // with the system's own procedure in place of the module's.
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND Handle() const { return window_; }

  // A message number of its own (WM_APP and above) for `handler`, e.g. for WSAAsyncSelect.
  UINT AddMessage(Handler handler);
  void RemoveMessage(UINT message);

  // A timer identifier of its own for SetTimer on this window; WM_TIMER with it calls `handler`.
  UINT_PTR AddTimer(Handler handler);
  void RemoveTimer(UINT_PTR timer);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void Run(const Handler* handler, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  DWORD thread_ = 0;
  std::map<UINT, Handler> messages_;
  std::map<UINT_PTR, Handler> timers_;
  UINT nextMessage_ = WM_APP;
  UINT_PTR nextTimer_ = 1;
};

}  // namespace dmx::win32
