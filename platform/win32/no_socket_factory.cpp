// For a plug-in without sockets: its core never asks for one, so asking is a fault of the build.
#include <stdexcept>

#include "platform/win32/socket_factory.h"

namespace dmx::win32 {

std::unique_ptr<UdpSocket> CreateSocket(MessageWindow&, const UdpSocketSettings&,
                                        UdpSocket::ReceiveHandler, Clock&,
                                        sockets::DatagramSocket::Trace) {
  throw std::logic_error("this plug-in is built without sockets");
}

}  // namespace dmx::win32
