// dmx_desktop_keeper READY RELEASE SECONDS: holds the Wine prefix's default desktop for the
// tests' run. It makes a message-only window (which needs the desktop and its message window
// whole), creates the file READY once it has, and lets go when the file RELEASE appears or after
// SECONDS. Exit status 0, or 1 when no window can be made.
//
// Wine closes a desktop a second after its last program has left, and the next program makes it
// anew with its own display, or none. A program that asks for the desktop while another is
// making it can be given the desktop without its message window, and then no message-only window
// can be made on that thread at all. With one program holding the desktop from before the first
// test until after the last, it is made once, without a display, and never again.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: dmx_desktop_keeper READY RELEASE SECONDS\n", stderr);
    return 2;
  }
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
  const ULONGLONG deadline = GetTickCount64() + 1000ULL * std::wcstoul(argv[3], nullptr, 10);
  while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) {
    Sleep(100);
  }
  DestroyWindow(window);
  return 0;
}
