// Sockets through Winsock, started when the first one is made.
#include <utility>

#include "platform/win32/socket_factory.h"
#include "platform/win32/winsock_udp_socket.h"

namespace dmx::win32 {

std::unique_ptr<platform::UdpSocket> CreateSocket(MessageWindow& window,
                                                  const platform::UdpSocketSettings& settings,
                                                  platform::UdpSocket::ReceiveHandler onReceive,
                                                  platform::Clock& clock,
                                                  sockets::DatagramSocket::Trace trace) {
  StartWinsock();
  return std::make_unique<WinsockUdpSocket>(window, settings, std::move(onReceive), clock,
                                            std::move(trace));
}

}  // namespace dmx::win32
