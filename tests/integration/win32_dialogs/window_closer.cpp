// dmx_window_closer CLASS COUNT SECONDS PROGRAM [ARG...]: runs PROGRAM and, while it runs,
// closes the next COUNT windows of window class CLASS that appear on the desktop, each with the
// system's close command, as a person would: for hosts that show a plug-in's dialog and cannot
// close it themselves (a script host waits inside Configure). Its exit status is PROGRAM's, or
// 1 when fewer than COUNT windows appeared within SECONDS.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The command line of the program to run: its arguments as this program got them.
std::wstring CommandLineFrom(int first, int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fputs("usage: dmx_window_closer CLASS COUNT SECONDS PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const wchar_t* windowClass = argv[1];
  const int count = _wtoi(argv[2]);
  const DWORD limit = static_cast<DWORD>(_wtoi(argv[3])) * 1000;
  std::wstring command = CommandLineFrom(4, argc, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "dmx_window_closer: cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  const DWORD start = GetTickCount();
  HWND last = nullptr;
  int closed = 0;
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    if (closed >= count || GetTickCount() - start > limit) continue;
    HWND window = FindWindowW(windowClass, nullptr);
    if (window != nullptr && window != last && IsWindowVisible(window)) {
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      last = window;
      ++closed;
    } else if (window == nullptr) {
      last = nullptr;
    }
  }
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (closed < count) {
    std::fprintf(stderr, "dmx_window_closer: %d of %d windows appeared\n", closed, count);
    return 1;
  }
  return static_cast<int>(status);
}
