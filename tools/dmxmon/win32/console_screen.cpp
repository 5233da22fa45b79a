// The live view's screen in a Windows console: drawn through the console's own functions, which
// every Windows has (the consoles before Windows 10 know no escape sequences), keys read as the
// console's key events.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/dmxmon/screen.h"

namespace dmx::dmxmon {
namespace {

// How often the window's size is looked at: the console says only when its buffer changes,
// not when the window within a taller buffer does.
constexpr int kSizeCheckMs = 250;

// The key a key event stands for, or kNone.
ViewKey KeyOf(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_UP:
      return ViewKey::kLineUp;
    case VK_DOWN:
      return ViewKey::kLineDown;
    case VK_PRIOR:
      return ViewKey::kPageUp;
    case VK_NEXT:
    case VK_SPACE:
      return ViewKey::kPageDown;
    case VK_HOME:
      return ViewKey::kHome;
    case VK_END:
      return ViewKey::kEnd;
    default:
      break;
  }
  switch (key.uChar.UnicodeChar) {
    case L'd':
      return ViewKey::kDecimal;
    case L'p':
      return ViewKey::kPercent;
    case L'h':
      return ViewKey::kHex;
    case L'q':
    case L'Q':
      return ViewKey::kQuit;
    default:
      return ViewKey::kNone;
  }
}

class ConsoleScreen final : public Screen {
 public:
  ConsoleScreen(HANDLE out, const CONSOLE_SCREEN_BUFFER_INFO& info)
      : out_(out), in_(GetStdHandle(STD_INPUT_HANDLE)), normal_(info.wAttributes) {
    // Keys one by one, without echo, and the size changes among them; Ctrl-C stays the
    // console's stop request.
    if (GetConsoleMode(in_, &savedInputMode_) != 0) {
      keys_ = SetConsoleMode(in_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT) != 0;
    }
    cursorSaved_ = GetConsoleCursorInfo(out_, &savedCursor_) != 0;
    CONSOLE_CURSOR_INFO hidden = savedCursor_;
    hidden.bVisible = FALSE;
    if (cursorSaved_) SetConsoleCursorInfo(out_, &hidden);
  }

  TerminalSize Size() const override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(out_, &info) == 0) return {};
    return SizeOf(info.srWindow);
  }

  void Draw(const ComposedView& view) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(out_, &info) == 0) return;
    const TerminalSize size = SizeOf(info.srWindow);
    // The whole window at once, from a picture of it: no flicker, nothing scrolls.
    std::vector<CHAR_INFO> cells(size.rows * size.columns, CHAR_INFO{});
    for (CHAR_INFO& cell : cells) {
      cell.Char.UnicodeChar = L' ';
      cell.Attributes = normal_;
    }
    for (std::size_t row = 0; row < view.lines.size() && row < size.rows; ++row) {
      std::size_t column = 0;
      for (const StyledText& piece : view.lines[row]) {
        for (char c : piece.text) {
          if (column >= size.columns) break;
          CHAR_INFO& cell = cells[row * size.columns + column++];
          cell.Char.UnicodeChar = static_cast<WCHAR>(static_cast<unsigned char>(c));
          cell.Attributes = Attributes(piece.style);
        }
      }
    }
    SMALL_RECT region = info.srWindow;
    WriteConsoleOutputW(out_, cells.data(),
                        {static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)}, {0, 0},
                        &region);
    drawn_ = size;
    seen_ = size;
    lastCheck_ = GetTickCount64();
    window_ = info.srWindow;
    resized_ = false;
  }

  tools::Waitable Input() const override {
    return {keys_ ? reinterpret_cast<std::intptr_t>(in_) : -1};
  }

  std::vector<ViewKey> ReadKeys() override {
    std::vector<ViewKey> keys;
    DWORD waiting = 0;
    while (keys_ && GetNumberOfConsoleInputEvents(in_, &waiting) != 0 && waiting > 0) {
      INPUT_RECORD records[32];
      DWORD read = 0;
      if (ReadConsoleInputW(in_, records, 32, &read) == 0) break;
      for (DWORD i = 0; i < read; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
        if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
        const ViewKey key = KeyOf(records[i].Event.KeyEvent);
        if (key == ViewKey::kNone) continue;
        for (WORD n = 0; n < std::max<WORD>(records[i].Event.KeyEvent.wRepeatCount, 1); ++n) {
          keys.push_back(key);
        }
      }
    }
    return keys;
  }

  // The window's size is asked for at most every kSizeCheckMs: the loop asks after every
  // datagram, and a fade brings thousands a second.
  bool Resized() const override {
    if (resized_) return true;
    const ULONGLONG now = GetTickCount64();
    if (now - lastCheck_ >= kSizeCheckMs) {
      lastCheck_ = now;
      seen_ = Size();
    }
    return seen_.rows != drawn_.rows || seen_.columns != drawn_.columns;
  }

  int SizeCheckMs() const override { return kSizeCheckMs; }

  void Restore() override {
    if (keys_) SetConsoleMode(in_, savedInputMode_);
    keys_ = false;
    if (cursorSaved_) SetConsoleCursorInfo(out_, &savedCursor_);
    // On the view's last line, and a line end, so what follows (and the prompt) goes below it.
    SetConsoleCursorPosition(out_, {0, window_.Bottom});
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }

 private:
  static TerminalSize SizeOf(const SMALL_RECT& window) {
    TerminalSize size;
    size.rows = static_cast<std::size_t>(std::max(window.Bottom - window.Top + 1, 1));
    size.columns = static_cast<std::size_t>(std::max(window.Right - window.Left + 1, 1));
    return size;
  }

  // The console's own colours: a change inverted, a zero dim, other levels bright.
  WORD Attributes(Style style) const {
    const WORD background = normal_ & 0xF0;
    switch (style) {
      case Style::kChanged:
        return static_cast<WORD>(((normal_ & 0x0F) << 4) | ((normal_ & 0xF0) >> 4));
      case Style::kZero:
        return static_cast<WORD>(background | FOREGROUND_INTENSITY);
      case Style::kLit:
        return static_cast<WORD>(background | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE |
                                 FOREGROUND_INTENSITY);
      default:
        return normal_;
    }
  }

  HANDLE out_;
  HANDLE in_;
  WORD normal_;
  DWORD savedInputMode_ = 0;
  bool keys_ = false;
  CONSOLE_CURSOR_INFO savedCursor_{};
  bool cursorSaved_ = false;
  TerminalSize drawn_;
  mutable TerminalSize seen_;
  mutable ULONGLONG lastCheck_ = 0;
  SMALL_RECT window_{};
  bool resized_ = false;
};

}  // namespace

std::unique_ptr<Screen> OpenScreen() {
  // A console, not a file, a pipe or the NUL device (all of which the C library's isatty may
  // take for a terminal).
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(out, &info) == 0) return nullptr;
  return std::make_unique<ConsoleScreen>(out, info);
}

}  // namespace dmx::dmxmon
