#include <windows.h>

#include <vector>

#include "tools/common/wait_calls.h"

namespace dmx::tools {

int WaitForAny(std::span<const Waitable> what, int timeoutMs) {
  // The system waits on present handles only; their places in `what` are kept beside them.
  std::vector<HANDLE> handles;
  std::vector<int> places;
  for (std::size_t i = 0; i < what.size(); ++i) {
    if (!what[i].Present()) continue;
    handles.push_back(reinterpret_cast<HANDLE>(what[i].handle));
    places.push_back(static_cast<int>(i));
  }
  const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (handles.empty()) {
    Sleep(wait);
    return kWaitTimedOut;
  }
  const DWORD result =
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait);
  if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + handles.size()) {
    return places[result - WAIT_OBJECT_0];
  }
  if (result == WAIT_TIMEOUT) return kWaitTimedOut;
  // A failed wait (a handle closed under it) is looked at again by the caller.
  return kWaitInterrupted;
}

}  // namespace dmx::tools
