// dmx_file_holder FILE HELD RELEASE SECONDS: keeps FILE open as a host keeps a plug-in it has
// loaded (others may read it, nobody may write it), creates the file HELD once it does, and
// lets go when the file RELEASE appears or after SECONDS, removing HELD once it has. Exit status
// 0, or 1 when FILE cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: dmx_file_holder FILE HELD RELEASE SECONDS\n", stderr);
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "dmx_file_holder: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  HANDLE held = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  const ULONGLONG deadline = GetTickCount64() + 1000ULL * std::wcstoul(argv[4], nullptr, 10);
  while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) {
    Sleep(50);
  }
  CloseHandle(file);
  DeleteFileW(argv[2]);
  return 0;
}
