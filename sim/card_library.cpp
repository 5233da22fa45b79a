/*
 * Keeps a count of each kind of library call and the arguments of its latest call, and does
 * nothing else with them.
 */
#include "sim/card_library.h"

#include <algorithm>

namespace dmx::sim {

void CardLibrary::Call(std::int32_t function, std::int32_t cardAddress, std::int32_t a,
                       std::int32_t b) {
  std::int32_t* last = nullptr;
  switch (function) {
    case DMXSIM_FUNCTION_DMXINIT:
      ++state_.inits;
      last = state_.lastInit;
      break;
    case DMXSIM_FUNCTION_DMXDRIVE:
      ++state_.drives;
      last = state_.lastDrive;
      break;
    case DMXSIM_FUNCTION_DMXDRIVE2:
      ++state_.drive2s;
      last = state_.lastDrive2;
      break;
    // Any other number, DMXSEND's included, must return here, as `last` is still null.
    default:
      return;
  }
  last[0] = cardAddress;
  last[1] = a;
  last[2] = b;
}

void CardLibrary::Send(std::int32_t cardAddress, const std::int32_t* levels) {
  ++state_.sends;
  state_.lastSendAddress = cardAddress;
  // Without a frame the send still counts and lastFrame keeps the earlier levels.
  if (levels != nullptr) std::copy(levels, levels + 512, state_.lastFrame);
}

}  // namespace dmx::sim
