// dmx_desktop_keeper READY RELEASE REPORT SECONDS: holds the Wine prefix's default desktop for
// the tests' run. It makes a message-only window (which needs the desktop and its message window
// whole), creates the file READY once it has, and lets go when the file RELEASE appears or after
// SECONDS. Each time the file REPORT appears it writes every desktop of its window station with
// the windows on it to its output, then removes the file: a test that times out waiting for a
// window asks for that to say what was on the screens. Exit status 0, or 1 when no window can be
// made.
//
// Wine closes a desktop a second after its last program has left, and the next program makes it
// anew with its own display, or none. A program that asks for the desktop while another is
// making it can be given the desktop without its message window, and then no message-only window
// can be made on that thread at all. With one program holding the desktop from before the first
// test until after the last, it is made once, without a display, and never again.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool Exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// One line per window (but the input method's, which every thread has). The text is read
// without sending the window a message, so a program that no longer answers cannot hold the
// report up. Visible and disabled are the window's own style bits: IsWindowVisible answers for
// windows of the caller's desktop only.
BOOL CALLBACK ReportWindow(HWND window, LPARAM) {
  wchar_t className[64] = L"";
  wchar_t text[128] = L"";
  GetClassNameW(window, className, 64);
  if (lstrcmpW(className, L"IME") == 0) return TRUE;
  InternalGetWindowText(window, text, 128);
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  RECT place{};
  GetWindowRect(window, &place);
  std::printf(
      "  window %p class \"%ls\" text \"%ls\" process %04lx thread %04lx%s%s at %ld,%ld "
      "%ldx%ld\n",
      static_cast<void*>(window), className, text, process, thread,
      (style & WS_VISIBLE) != 0 ? " visible" : " hidden",
      (style & WS_DISABLED) != 0 ? " disabled" : "", place.left, place.top,
      place.right - place.left, place.bottom - place.top);
  return TRUE;
}

BOOL CALLBACK ReportDesktop(LPWSTR name, LPARAM) {
  HDESK desktop = OpenDesktopW(name, 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
  if (desktop == nullptr) {
    std::printf("desktop \"%ls\": cannot be opened (error %lu)\n", name, GetLastError());
    return TRUE;
  }
  std::printf("desktop \"%ls\"\n", name);
  EnumDesktopWindows(desktop, &ReportWindow, 0);
  CloseDesktop(desktop);
  return TRUE;
}

void Report(const wchar_t* request) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::printf("dmx_desktop_keeper: what the desktops hold at %02u:%02u:%02u.%03u\n", now.wHour,
              now.wMinute, now.wSecond, now.wMilliseconds);
  if (!EnumDesktopsW(GetProcessWindowStation(), &ReportDesktop, 0)) {
    std::printf("no desktops listed (error %lu)\n", GetLastError());
  }
  std::fflush(stdout);
  DeleteFileW(request);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: dmx_desktop_keeper READY RELEASE REPORT SECONDS\n", stderr);
    return 2;
  }
  const wchar_t* release = argv[2];
  const wchar_t* report = argv[3];
  HWND window = CreateWindowExW(0, L"STATIC", L"dmx_desktop_keeper", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "dmx_desktop_keeper: no message-only window (error %lu)\n",
                 GetLastError());
    return 1;
  }
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  std::printf("dmx_desktop_keeper: holding the default desktop, process %04lx\n",
              GetCurrentProcessId());
  std::fflush(stdout);
  const ULONGLONG deadline = GetTickCount64() + 1000ULL * std::wcstoul(argv[4], nullptr, 10);
  while (!Exists(release) && GetTickCount64() < deadline) {
    if (Exists(report)) Report(report);
    Sleep(100);
  }
  DestroyWindow(window);
  std::puts("dmx_desktop_keeper: let go");
  return 0;
}
