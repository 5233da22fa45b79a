// Keys from standard input while the event loop keeps running.
#pragma once

#include <functional>

#include "platform/posix_system/terminal_keys.h"

namespace dmx::posix_system {

// While one exists, a terminal on standard input delivers every key at once and echoes
// nothing. The last one to go restores the terminal as it was, and so does a signal that ends
// the process meanwhile. Without a terminal on standard input it does nothing.
class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
};

// Runs the default main context, handing each key from standard input to `onKey`, until
// `onKey` returns true (the result is true) or input ends (false). `afterKeys` runs whenever
// the keys read so far have been handled and the wait goes on. Keys after the one that ended
// the wait are kept for the next wait. Standard input is read only through a watch of the
// main context, so nothing blocks the loop.
bool WaitForKey(const std::function<bool(const Key&)>& onKey,
                const std::function<void()>& afterKeys = {});

}  // namespace dmx::posix_system
