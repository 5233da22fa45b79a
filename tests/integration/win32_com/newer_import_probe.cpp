// Imports two functions that Windows 7 lacks: one the headers declare only for a newer Windows,
// one they declare for every version. The check of the oldest Windows must refuse both. It is
// never run; only its import table is read.
#undef _WIN32_WINNT
#undef WINVER
#define _WIN32_WINNT 0x0602
#define WINVER 0x0602
#include <windows.h>

int main() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return static_cast<int>((now.dwLowDateTime ^ low) & 1);
}
