#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "tools/common/stop_calls.h"

namespace dmx::tools {
namespace {

int wakePipe[2] = {-1, -1};
void (*stopHandler)() = nullptr;

void OnSignal(int) {
  if (stopHandler != nullptr) stopHandler();
}

}  // namespace

bool CatchSystemStops(void (*onStop)()) {
  const bool piped = wakePipe[0] >= 0 || pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0;
  stopHandler = onStop;
  // Without SA_RESTART, so that a waiting poll or select returns at once.
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return piped;
}

void WakeStopWait() {
  const char byte = 1;
  // Nothing can be done about a failed write in a signal handler; the pipe is never full in
  // practice (the loop drains it), and without a pipe the flag alone tells.
  [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);
}

Waitable StopWait() {
  return {wakePipe[0]};
}

void DrainStopWait() {
  if (wakePipe[0] < 0) return;
  char bytes[16];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace dmx::tools
