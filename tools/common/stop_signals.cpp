#include "tools/common/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace dmx::mon {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
int wakePipe[2] = {-1, -1};

void RequestStop(int) {
  stopRequested = 1;
  const char byte = 1;
  // Nothing can be done about a failed write in a signal handler; the pipe is never full in
  // practice (the loop drains it), and without a pipe the flag alone tells.
  [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);
}

}  // namespace

bool CatchStopSignals() {
  const bool piped = wakePipe[0] >= 0 || pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0;
  struct sigaction action {};
  action.sa_handler = &RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return piped;
}

bool StopRequested() {
  return stopRequested != 0;
}

int StopSignalDescriptor() {
  return wakePipe[0];
}

void DrainStopSignals() {
  if (wakePipe[0] < 0) return;
  char bytes[16];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace dmx::mon
