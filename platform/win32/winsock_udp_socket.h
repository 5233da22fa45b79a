// The UDP socket on Windows: one dual-stack Winsock datagram socket whose arrivals are
// announced to the module's hidden window (WSAAsyncSelect), so the receive handler runs on the
// host's thread.
#pragma once

#include "platform/clock.h"
#include "platform/sockets/datagram_socket.h"
#include "platform/win32/message_window.h"

namespace dmx::win32 {

class WinsockUdpSocket final : public sockets::DatagramSocket {
 public:
  // Winsock must have been started (StartWinsock); `window` and `clock` outlive the socket.
  WinsockUdpSocket(MessageWindow& window, const platform::UdpSocketSettings& settings,
                   ReceiveHandler onReceive, platform::Clock& clock, Trace trace);
  // On the system's performance counter, tracing nothing.
  WinsockUdpSocket(MessageWindow& window, const platform::UdpSocketSettings& settings,
                   ReceiveHandler onReceive);
};

// WSAStartup once for the module. Winsock is never cleaned up: that would be at unload, under
// the loader lock, and the process's end releases it anyway.
void StartWinsock();

}  // namespace dmx::win32
