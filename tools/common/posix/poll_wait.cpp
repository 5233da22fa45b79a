#include <poll.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/wait_calls.h"

namespace dmx::tools {

int WaitForAny(std::span<const Waitable> what, int timeoutMs) {
  std::vector<pollfd> ready;
  ready.reserve(what.size());
  for (const Waitable& w : what) {
    // poll skips negative descriptors, so an absent one keeps its place in the list.
    ready.push_back({w.Present() ? static_cast<int>(w.handle) : -1, POLLIN, 0});
  }
  const int count = poll(ready.data(), ready.size(), timeoutMs < 0 ? -1 : timeoutMs);
  if (count < 0) {
    if (errno == EINTR) return kWaitInterrupted;
    throw std::runtime_error(std::string("cannot wait: ") + std::strerror(errno));
  }
  for (std::size_t i = 0; i < ready.size(); ++i) {
    if ((ready[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0) return static_cast<int>(i);
  }
  return kWaitTimedOut;
}

}  // namespace dmx::tools
