#include "platform/win32/module_threads.h"

#include <vector>

namespace dmx::win32 {
namespace {

// Threads start on the host's thread; the question may come on any.
SRWLOCK guard = SRWLOCK_INIT;

struct ThreadHandles {
  ~ThreadHandles() {
    for (HANDLE thread : handles) CloseHandle(thread);
  }
  std::vector<HANDLE> handles;
};

ThreadHandles& Threads() {
  static ThreadHandles threads;
  return threads;
}

}  // namespace

void KeepModuleThread(HANDLE thread) {
  AcquireSRWLockExclusive(&guard);
  Threads().handles.push_back(thread);
  ReleaseSRWLockExclusive(&guard);
}

}  // namespace dmx::win32

namespace dmx::platform {

// A thread has let go of the module once it has ended: FreeLibraryAndExitThread frees first.
bool ModuleThreadsRunning() {
  AcquireSRWLockExclusive(&win32::guard);
  std::vector<HANDLE>& threads = win32::Threads().handles;
  std::erase_if(threads, [](HANDLE thread) {
    if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(thread);
    return true;
  });
  const bool running = !threads.empty();
  ReleaseSRWLockExclusive(&win32::guard);
  return running;
}

}  // namespace dmx::platform
