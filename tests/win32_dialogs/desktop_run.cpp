// dmx_desktop_run PROGRAM [ARG...]: runs PROGRAM on the Wine desktop this program was started on
// (explorer /desktop=NAME,SIZE dmx_desktop_run ...) and, once it has ended, closes that desktop.
//
// Left to itself, the desktop's explorer ends only when the server sees the last other thread
// leave the desktop while every thread of the explorer is counted as a user of it; a thread the
// explorer starts or ends at that moment (its COM server starts just after the program) makes
// the server miss it, and the desktop then stays up with nothing on it until it is killed.
// Closing it here, as the server would, does not depend on that moment.
//
// Its exit status is PROGRAM's; the desktop's own status (what a caller of explorer sees) is not.
#include <windows.h>

#include <cstdio>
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
  if (argc < 2) {
    std::fputs("usage: dmx_desktop_run PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  std::wstring command = CommandLineFrom(1, argc, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  DWORD status = 1;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    std::fprintf(stderr, "dmx_desktop_run: cannot start the program (%lu)\n", GetLastError());
  }
  // What the server posts to end a desktop nobody uses; the explorer leaves its loop on it.
  PostMessageW(GetDesktopWindow(), WM_CLOSE, 0, 0);
  return static_cast<int>(status);
}
