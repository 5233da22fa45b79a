// The UDP socket on Linux: one dual-stack datagram socket, watched by the default main context.
#pragma once

#include "platform/clock.h"
#include "platform/sockets/datagram_socket.h"

namespace dmx::posix {

class PosixUdpSocket final : public sockets::DatagramSocket {
 public:
  PosixUdpSocket(const platform::UdpSocketSettings& settings, ReceiveHandler onReceive,
                 platform::Clock& clock, Trace trace);
};

}  // namespace dmx::posix
