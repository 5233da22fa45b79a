#include "platform/win32/form_window.h"

#include <algorithm>
#include <exception>
#include <map>
#include <numeric>
#include <vector>

#include "base/runtime_error.h"
#include "platform/win32/this_module.h"
#include "platform/win32/wide_text.h"

namespace dmx::win32 {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

struct ScreenMetrics {
  int dpiX = 96;
  int dpiY = 96;
};

ScreenMetrics ReadScreenMetrics() {
  ScreenMetrics metrics;
  if (HDC screen = GetDC(nullptr)) {
    metrics.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    metrics.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  return metrics;
}

// The system's font for dialogs ("MS Shell Dlg", 8 points), the one the layout was made for.
HFONT DialogFont() {
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Positions in the description, in tab order: the order the windows are created in, which is
// the order the platform's dialog navigation follows.
std::vector<std::size_t> TabOrder(const platform::FormDescription& form) {
  std::vector<std::size_t> order(form.controls.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&form](std::size_t a, std::size_t b) {
    return form.controls[a].tabIndex < form.controls[b].tabIndex;
  });
  return order;
}

// Passes over windows that are already disabled, so that Run later enables only those it disabled
// itself: what an outer dialog disabled stays so when an inner one ends.
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}

// The thread's windows that a modal window without an owner disables while it is open.
std::vector<HWND> DisableThreadWindows() {
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabledWindow,
                    reinterpret_cast<LPARAM>(&disabled));
  for (HWND window : disabled) EnableWindow(window, FALSE);
  return disabled;
}

struct ControlSearch {
  const std::string& name;
  int index;
  HWND found = nullptr;
};

BOOL CALLBACK MatchControl(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ControlSearch*>(context);
  const ControlName found = ControlNameOf(child);
  if (found.name == search->name && found.index == search->index) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

class FormWindow {
 public:
  FormWindow(const platform::FormDescription& form, platform::DialogLogic& logic,
             platform::FormControls& controls)
      : form_(form), logic_(logic), controls_(controls) {}
  ~FormWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void Run() {
    // Creation comes before the disabling: if it throws, no other window has been touched. The new
    // window is still hidden, so DisableThreadWindows passes over it.
    Create();
    const std::vector<HWND> disabled = DisableThreadWindows();
    EnableWindow(window_, TRUE);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    SetFocus(FirstFocus());
    RunModalLoop();
    for (HWND window : disabled) {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    // Last, so that an error does not leave the other windows disabled.
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static void RegisterWindowClass(HINSTANCE module) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExW(module, kFormWindowClass, &windowClass)) return;
    windowClass.lpfnWndProc = &FormWindow::Procedure;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormWindowClass;
    if (RegisterClassExW(&windowClass) == 0) {
      throw base::RuntimeError(base::error::kOutOfMemory, "Cannot register the window class: " +
                                                              SystemMessage(GetLastError()));
    }
  }

  void Create() {
    const HINSTANCE module = ThisModuleHandle();
    RegisterWindowClass(module);
    const ScreenMetrics screen = ReadScreenMetrics();
    RECT frame{0, 0, TwipsToPixels(form_.clientWidth, screen.dpiX),
               TwipsToPixels(form_.clientHeight, screen.dpiY)};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    window_ =
        CreateWindowExW(kWindowExStyle, kFormWindowClass, Widen(form_.caption).c_str(),
                        kWindowStyle, left, top, width, height, nullptr, nullptr, module, this);
    if (window_ == nullptr) {
      throw base::RuntimeError(base::error::kOutOfMemory,
                               "Cannot create the window: " + SystemMessage(GetLastError()));
    }
    font_ = DialogFont();
    children_.assign(form_.controls.size(), nullptr);
    std::string previousGroup;
    bool first = true;
    for (std::size_t position : TabOrder(form_)) {
      CreateControl(position, screen, module, first, previousGroup);
      first = false;
    }
    UpdateOptionTabStops();
  }

  // Labels never take the focus and leave the group they stand in alone; an option button opens
  // a group where the one before it belongs to another; a text box is a group of its own.
  void CreateControl(std::size_t position, const ScreenMetrics& screen, HINSTANCE module,
                     bool first, std::string& previousGroup) {
    const platform::ControlDescription& control = form_.controls[position];
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    std::wstring text = Widen(control.caption);
    bool opensGroup = first;
    switch (control.kind) {
      case platform::ControlKind::kLabel:
        style |= SS_NOPREFIX | (control.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        break;
      case platform::ControlKind::kOptionButton:
        windowClass = L"BUTTON";
        style |= BS_AUTORADIOBUTTON;
        opensGroup = opensGroup || previousGroup != "option:" + control.group;
        previousGroup = "option:" + control.group;
        break;
      case platform::ControlKind::kTextBox:
        windowClass = L"EDIT";
        style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
        exStyle |= WS_EX_CLIENTEDGE;
        text = Widen(controls_.TextAt(position));
        opensGroup = true;
        previousGroup.clear();
        break;
    }
    if (opensGroup) style |= WS_GROUP;
    HWND child = CreateWindowExW(
        exStyle, windowClass, text.c_str(), style, TwipsToPixels(control.left, screen.dpiX),
        TwipsToPixels(control.top, screen.dpiY), TwipsToPixels(control.width, screen.dpiX),
        TwipsToPixels(control.height, screen.dpiY), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(position + 1)), module, nullptr);
    if (child == nullptr) {
      throw base::RuntimeError(base::error::kOutOfMemory,
                               "Cannot create a control: " + SystemMessage(GetLastError()));
    }
    if (font_ != nullptr) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.kind == platform::ControlKind::kOptionButton) {
      SendMessageW(child, BM_SETCHECK, controls_.ValueAt(position) ? BST_CHECKED : BST_UNCHECKED,
                   0);
    }
    const ATOM name = AddAtomW(Widen(control.name).c_str());
    SetPropW(child, kControlNameProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(name)));
    SetPropW(child, kControlIndexProperty,
             reinterpret_cast<HANDLE>(static_cast<INT_PTR>(control.index + 1)));
    children_[position] = child;
  }

  // The keyboard enters an option group at its selected button (the first when none is).
  void UpdateOptionTabStops() {
    std::map<std::string, std::size_t> stops;
    for (bool checkedOnly : {true, false}) {
      for (std::size_t i = 0; i < children_.size(); ++i) {
        const platform::ControlDescription& control = form_.controls[i];
        if (control.kind != platform::ControlKind::kOptionButton) continue;
        const bool checked = SendMessageW(children_[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (!checkedOnly || checked) stops.emplace(control.group, i);
      }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const platform::ControlDescription& control = form_.controls[i];
      if (control.kind != platform::ControlKind::kOptionButton) continue;
      LONG_PTR style = GetWindowLongPtrW(children_[i], GWL_STYLE);
      if (stops.at(control.group) == i) {
        style |= WS_TABSTOP;
      } else {
        style &= ~static_cast<LONG_PTR>(WS_TABSTOP);
      }
      SetWindowLongPtrW(children_[i], GWL_STYLE, style);
    }
  }

  HWND FirstFocus() const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (form_.controls[i].initialFocus) return children_[i];
    }
    HWND first = GetNextDlgTabItem(window_, nullptr, FALSE);
    return first != nullptr ? first : window_;
  }

  void RunModalLoop() {
    while (!finished_) {
      MSG message;
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // The host is ending: the window goes, and the loop that waits for the quit gets it.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (got == -1) break;
      // The dialog navigation takes its keys first; a message it has processed must not be
      // dispatched a second time.
      if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // The window's values go to the controls before Unload judges them.
  void ReadControls() {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      switch (form_.controls[i].kind) {
        case platform::ControlKind::kTextBox: {
          const int length = GetWindowTextLengthW(children_[i]);
          std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
          const int copied = GetWindowTextW(children_[i], text.data(), length + 1);
          text.resize(static_cast<std::size_t>(std::max(copied, 0)));
          controls_.SetTextAt(i, Narrow(text));
          break;
        }
        case platform::ControlKind::kOptionButton:
          controls_.SetValueAt(i, SendMessageW(children_[i], BM_GETCHECK, 0, 0) == BST_CHECKED);
          break;
        case platform::ControlKind::kLabel:
          break;
      }
    }
  }

  void Close() {
    if (closing_) return;  // a second request while Unload's box is up
    closing_ = true;
    bool accepted = false;
    try {
      ReadControls();
      accepted = logic_.Unload(controls_);
    } catch (...) {
      // A failure in reading or in Unload counts as acceptance: the window closes and Run raises
      // the error, instead of leaving a form that cannot be closed.
      error_ = std::current_exception();
      accepted = true;
    }
    closing_ = false;
    // DestroyWindow sends WM_DESTROY at once, which sets finished_ and so ends the loop.
    if (accepted && window_ != nullptr) DestroyWindow(window_);
  }

  // Runs at WM_DESTROY, while the children still exist and their properties can be read. Null
  // entries are left by a creation that failed partway.
  void ForgetControls() {
    for (HWND child : children_) {
      if (child == nullptr) continue;
      const auto name =
          static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(child, kControlNameProperty)));
      RemovePropW(child, kControlNameProperty);
      RemovePropW(child, kControlIndexProperty);
      if (name != 0) DeleteAtom(name);
    }
    children_.assign(children_.size(), nullptr);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_CLOSE:
        Close();
        // Keeps the default handling away, which would destroy the window even after a refusal.
        return 0;
      case WM_COMMAND:
        // Enter and Escape reach here as IDOK and IDCANCEL: the form has no keys of its own.
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) UpdateOptionTabStops();
        return 0;
      case WM_ACTIVATE:
        // The control that had the focus gets it back when the window is active again, after
        // a message box for example.
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND focus = GetFocus();
          if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
        } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
          SetFocus(lastFocus_);
          // The default handling would set the focus to the window itself.
          return 0;
        }
        break;
      case WM_DESTROY:
        ForgetControls();
        finished_ = true;
        break;
      case WM_NCDESTROY:
        window_ = nullptr;
        break;
      default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
  }

  // Nothing may leave a window procedure: the error ends the window and is raised once the
  // loop is over.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This message brings the creation parameters. Messages that arrive earlier find no object and
    // get the default handling below.
    if (message == WM_NCCREATE) {
      auto* self =
          static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      self->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    try {
      return self->Handle(message, wParam, lParam);
    } catch (...) {
      // The first error wins. finished_ ends the loop, and the destructor then destroys the
      // window.
      if (!self->error_) self->error_ = std::current_exception();
      self->finished_ = true;
      return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  const platform::FormDescription& form_;
  platform::DialogLogic& logic_;
  platform::FormControls& controls_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  // By position in the description, not in tab order; parallel to form_.controls and to the values
  // in controls_.
  std::vector<HWND> children_;
  HWND lastFocus_ = nullptr;
  bool closing_ = false;
  bool finished_ = false;
  std::exception_ptr error_;
};

}  // namespace

int TwipsToPixels(int twips, int dotsPerInch) {
  // MulDiv rounds to the nearest and keeps a 64-bit product: 100 twips at 96 dots per inch are
  // 6.67, so 7 pixels.
  return MulDiv(twips, dotsPerInch, kTwipsPerInch);
}

void ShowFormWindow(const platform::FormDescription& form, platform::DialogLogic& logic) {
  platform::FormControls controls(form);
  logic.Load(controls);
  FormWindow window(form, logic, controls);
  window.Run();
}

ControlName ControlNameOf(HWND control) {
  const auto atom =
      static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(control, kControlNameProperty)));
  if (atom == 0) return {};
  wchar_t name[256];
  const UINT length = GetAtomNameW(atom, name, 256);
  if (length == 0) return {};
  const auto index =
      static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(control, kControlIndexProperty)));
  return {Narrow(std::wstring_view(name, length)), index - 1};
}

// Matches name and index exactly, with -1 for a single control; null when the form has no such
// child.
HWND FindControl(HWND form, const std::string& name, int index) {
  ControlSearch search{name, index};
  EnumChildWindows(form, &MatchControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace dmx::win32
