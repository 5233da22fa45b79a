// The UDP socket on Linux: one dual-stack datagram socket, watched by the default main context.
#pragma once

#include <sys/socket.h>

#include <string>

#include <glib.h>

#include "platform/udp_socket.h"

namespace dmx::posix {

class PosixUdpSocket final : public UdpSocket {
 public:
  PosixUdpSocket(const UdpSocketSettings& settings, ReceiveHandler onReceive);
  ~PosixUdpSocket() override;
  PosixUdpSocket(const PosixUdpSocket&) = delete;
  PosixUdpSocket& operator=(const PosixUdpSocket&) = delete;

  void SetRemoteHost(const std::string& host) override;
  std::string RemoteHost() const override { return remoteHost_; }
  std::int32_t State() const override { return fd_ >= 0 ? kOpen : kClosed; }
  void Open() override;
  void Close() override;
  void Send(std::span<const std::uint8_t> datagram) override;
  std::size_t ReadDatagram(std::span<std::uint8_t> buffer) override;
  void SendToSender(std::span<const std::uint8_t> datagram) override;

  // The local port the system chose, 0 while closed.
  std::uint16_t LocalPort() const;

 private:
  static gboolean OnReadable(gint fd, GIOCondition condition, gpointer self);
  void Dispatch();
  void Resolve();
  void SendTo(std::span<const std::uint8_t> datagram, const sockaddr_storage& to, socklen_t length);

  UdpSocketSettings settings_;
  ReceiveHandler onReceive_;
  std::string remoteHost_;
  int fd_ = -1;
  int family_ = AF_UNSPEC;
  guint watch_ = 0;

  // The remote endpoint, resolved for remoteHost_ and the socket's family.
  bool resolved_ = false;
  sockaddr_storage remote_{};
  socklen_t remoteLength_ = 0;

  bool pending_ = false;  // a notified datagram not read yet
  bool haveSender_ = false;
  sockaddr_storage sender_{};
  socklen_t senderLength_ = 0;
};

}  // namespace dmx::posix
