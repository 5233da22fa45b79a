// For a plug-in without sockets: its core never asks for one, so asking is a fault of the build.
#include <stdexcept>

#include "platform/win32/socket_factory.h"

namespace dmx::win32 {

std::unique_ptr<platform::UdpSocket> CreateSocket(MessageWindow&,
                                                  const platform::UdpSocketSettings&,
                                                  platform::UdpSocket::ReceiveHandler,
                                                  platform::Clock&,
                                                  sockets::DatagramSocket::Trace) {
  throw std::logic_error("this plug-in is built without sockets");
}

}  // namespace dmx::win32
