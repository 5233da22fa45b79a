// dmx_open_recorder FILE: what a test's prefix opens documents with. Adds FILE, the document
// the system was asked to open, as a line to the file DMX_OPEN_RECORD names, so a test sees
// what a setup or a shortcut opened, and no browser starts.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const wchar_t* record = _wgetenv(L"DMX_OPEN_RECORD");
  if (argc != 2 || record == nullptr) return 2;
  FILE* out = _wfopen(record, L"a, ccs=UTF-8");
  if (out == nullptr) return 1;
  std::fwprintf(out, L"%ls\n", argv[1]);
  std::fclose(out);
  return 0;
}
