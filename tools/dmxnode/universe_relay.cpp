#include "tools/dmxnode/universe_relay.h"

namespace dmx::dmxnode {

void UniverseRelay::Offer(const Levels& levels) {
  latest_ = levels;
  waiting_ = true;
  Pump();
}

void UniverseRelay::LinkUp() {
  linked_ = true;
  inFlight_ = false;
  holding_ = false;
  Pump();
}

void UniverseRelay::LinkDown() {
  linked_ = false;
  if (inFlight_) waiting_ = true;
  inFlight_ = false;
  // A new olad starts empty, and one that stayed up lost nothing by getting the levels again.
  if (latest_) waiting_ = true;
}

void UniverseRelay::Answered(bool accepted) {
  if (!inFlight_) return;
  inFlight_ = false;
  if (accepted) {
    ++accepted_;
    holding_ = false;
  } else {
    waiting_ = true;
    holding_ = true;
  }
  Pump();
}

void UniverseRelay::Retry() {
  holding_ = false;
  Pump();
}

void UniverseRelay::Pump() {
  if (!linked_ || inFlight_ || holding_ || !waiting_) return;
  waiting_ = false;
  inFlight_ = true;
  ++sent_;
  send_(*latest_);
}

}  // namespace dmx::dmxnode
