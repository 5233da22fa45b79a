// Sockets through Winsock, started when the first one is made.
#include <utility>

#include "platform/win32/socket_factory.h"
#include "platform/win32/winsock_udp_socket.h"

namespace dmx::win32 {

std::unique_ptr<UdpSocket> CreateSocket(MessageWindow& window, const UdpSocketSettings& settings,
                                        UdpSocket::ReceiveHandler onReceive, Clock& clock,
                                        sockets::DatagramSocket::Trace trace) {
  StartWinsock();
  return std::make_unique<WinsockUdpSocket>(window, settings, std::move(onReceive), clock,
                                            std::move(trace));
}

}  // namespace dmx::win32
