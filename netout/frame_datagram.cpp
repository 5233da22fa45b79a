#include "netout/frame_datagram.h"

#include <algorithm>

namespace dmx::netout {

Frame NewFrame() {
  Frame frame{};
  std::copy(kFrameHeader.begin(), kFrameHeader.end(), frame.begin());
  return frame;
}

void FillFrame(const Universe& universe, Frame& frame) {
  // Channel 1 lands at frame[9] and channel 512 at frame[520].
  std::copy(universe.begin() + 1, universe.end(), frame.begin() + kFrameHeaderSize);
}

}  // namespace dmx::netout
