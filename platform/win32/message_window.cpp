#include "platform/win32/message_window.h"

#include "platform/win32/resource_error.h"
#include "platform/win32/this_module.h"

namespace dmx::win32 {
namespace {

// A class of this module's own: the name is per module instance, so each plug-in in the
// process registers its own window procedure.
constexpr wchar_t kClassName[] = L"DmxOutMessageWindow";

void RegisterWindowClass(HINSTANCE module, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw ResourceError("cannot register the hidden window's class");
  }
}

}  // namespace

MessageWindow::MessageWindow() : thread_(GetCurrentThreadId()) {
  HINSTANCE module = ThisModuleHandle();
  RegisterWindowClass(module, &MessageWindow::Procedure);
  window_ = CreateWindowExW(0, kClassName, L"frmMain", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                            nullptr);
  if (window_ == nullptr) {
    throw ResourceError("cannot create the hidden window");
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow() {
  if (window_ == nullptr || !IsWindow(window_)) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  if (GetCurrentThreadId() != thread_) {
    // The module may be going away with this thread (a worker's last reference on it): a
    // message still queued for the window must find a procedure that stays.
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    return;
  }
  DestroyWindow(window_);
  // Refused while another window of the class exists; then the last one's owner does it.
  UnregisterClassW(kClassName, ThisModuleHandle());
}

UINT MessageWindow::AddMessage(Handler handler) {
  // Numbers are not reused soon, so a notification still queued for a removed handler cannot
  // reach a new one.
  for (UINT tries = 0; tries <= 0xBFFF - WM_APP; ++tries) {
    const UINT message = nextMessage_;
    nextMessage_ = nextMessage_ == 0xBFFF ? WM_APP : nextMessage_ + 1;
    if (messages_.emplace(message, std::move(handler)).second) return message;
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  throw ResourceError("the hidden window has no message number left");
}

void MessageWindow::RemoveMessage(UINT message) {
  messages_.erase(message);
}

UINT_PTR MessageWindow::AddTimer(Handler handler) {
  for (;;) {
    const UINT_PTR timer = nextTimer_;
    nextTimer_ = nextTimer_ == 0xFFFF ? 1 : nextTimer_ + 1;
    if (timers_.emplace(timer, std::move(handler)).second) return timer;
  }
}

void MessageWindow::RemoveTimer(UINT_PTR timer) {
  KillTimer(window_, timer);
  timers_.erase(timer);
}

// The handler is copied first: it may remove itself (a socket closed by its own notification).
void MessageWindow::Run(const Handler* handler, WPARAM wParam, LPARAM lParam) {
  if (handler == nullptr || !*handler) return;
  Handler call = *handler;
  call(wParam, lParam);
}

// No exception may leave a window procedure: the system's message loop cannot pass it on and
// a 32-bit process ends on it.
LRESULT CALLBACK MessageWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  try {
    if (message == WM_TIMER) {
      auto found = self->timers_.find(static_cast<UINT_PTR>(wParam));
      if (found == self->timers_.end()) {
        KillTimer(window, static_cast<UINT_PTR>(wParam));
      } else {
        Run(&found->second, wParam, lParam);
      }
      return 0;
    }
    if (message >= WM_APP && message <= 0xBFFF) {
      auto found = self->messages_.find(message);
      if (found != self->messages_.end()) Run(&found->second, wParam, lParam);
      return 0;
    }
  } catch (...) {
    // A notification has no caller; its owner reports its own errors.
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace dmx::win32
