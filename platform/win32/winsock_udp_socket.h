// The UDP socket on Windows: one dual-stack Winsock datagram socket whose arrivals are
// announced to the module's hidden window (WSAAsyncSelect), so the receive handler runs on the
// host's thread. It behaves as the Linux socket does: the same errors, the remote host resolved
// when first needed and kept until its text changes, one datagram per notification.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <vector>

#include "platform/udp_socket.h"
#include "platform/win32/message_window.h"

namespace dmx::win32 {

class WinsockUdpSocket final : public UdpSocket {
 public:
  // Winsock must have been started (StartWinsock).
  WinsockUdpSocket(MessageWindow& window, const UdpSocketSettings& settings,
                   ReceiveHandler onReceive);
  ~WinsockUdpSocket() override;
  WinsockUdpSocket(const WinsockUdpSocket&) = delete;
  WinsockUdpSocket& operator=(const WinsockUdpSocket&) = delete;

  void SetRemoteHost(const std::string& host) override;
  std::string RemoteHost() const override { return remoteHost_; }
  std::int32_t State() const override { return socket_ != INVALID_SOCKET ? kOpen : kClosed; }
  void Open() override;
  void Close() override;
  void Send(std::span<const std::uint8_t> datagram) override;
  std::size_t ReadDatagram(std::span<std::uint8_t> buffer) override;
  void SendToSender(std::span<const std::uint8_t> datagram) override;

  // The local port the system chose, 0 while closed.
  std::uint16_t LocalPort() const;

 private:
  void OnNotification(WPARAM wParam, LPARAM lParam);
  void Dispatch();
  void Resolve();
  void SendTo(std::span<const std::uint8_t> datagram, const sockaddr_storage& to, int length);

  MessageWindow& window_;
  UINT message_;
  UdpSocketSettings settings_;
  ReceiveHandler onReceive_;
  std::string remoteHost_;
  SOCKET socket_ = INVALID_SOCKET;
  int family_ = AF_UNSPEC;

  // The remote endpoint, resolved for remoteHost_ and the socket's family.
  bool resolved_ = false;
  sockaddr_storage remote_{};
  int remoteLength_ = 0;

  bool pending_ = false;  // a notified datagram not read yet
  bool haveSender_ = false;
  sockaddr_storage sender_{};
  int senderLength_ = 0;
  std::vector<char> peek_;  // room for the largest datagram, to learn a pending one's size
};

// WSAStartup once for the module. Winsock is never cleaned up: that would be at unload, under
// the loader lock, and the process's end releases it anyway.
void StartWinsock();

}  // namespace dmx::win32
