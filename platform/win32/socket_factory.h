// The datagram sockets of a plug-in's platform, on its hidden window. Defined by the library the
// plug-in links for them: dmx_win32_winsock (Winsock, so ws2_32.dll) or dmx_win32_no_socket, for
// a plug-in that has no socket and so must not import the system's socket library.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/sockets/datagram_socket.h"
#include "platform/udp_socket.h"
#include "platform/win32/message_window.h"

namespace dmx::win32 {

// `window` and `clock` outlive the socket; `trace` gets what the socket reports.
std::unique_ptr<platform::UdpSocket> CreateSocket(MessageWindow& window,
                                                  const platform::UdpSocketSettings& settings,
                                                  platform::UdpSocket::ReceiveHandler onReceive,
                                                  platform::Clock& clock,
                                                  sockets::DatagramSocket::Trace trace);

}  // namespace dmx::win32
