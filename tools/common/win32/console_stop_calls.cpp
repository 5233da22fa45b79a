#include <windows.h>

#include "tools/common/stop_calls.h"

namespace dmx::tools {
namespace {

HANDLE wakeEvent = nullptr;
void (*stopHandler)() = nullptr;

// Runs on a thread the system starts for the console's event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (stopHandler != nullptr) stopHandler();
  return TRUE;
}

}  // namespace

bool CatchSystemStops(void (*onStop)()) {
  // Manual reset: every wait sees it until the loop drains it, as with the pipe on Linux.
  if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stopHandler = onStop;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
  return wakeEvent != nullptr;
}

void WakeStopWait() {
  if (wakeEvent != nullptr) SetEvent(wakeEvent);
}

Waitable StopWait() {
  return {wakeEvent != nullptr ? reinterpret_cast<std::intptr_t>(wakeEvent) : -1};
}

void DrainStopWait() {
  if (wakeEvent != nullptr) ResetEvent(wakeEvent);
}

}  // namespace dmx::tools
