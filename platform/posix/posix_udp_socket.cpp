#include "platform/posix/posix_udp_socket.h"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "base/runtime_error.h"
#include "platform/sockets/remote_address.h"

namespace dmx::posix {
namespace {

RuntimeError SystemError(const std::string& what, int code) {
  std::int32_t number = socket_error::kSocketError;
  switch (code) {
    case EACCES:
    case EPERM:
      number = socket_error::kAccessDenied;
      break;
    case EMSGSIZE:
      number = socket_error::kMessageTooLong;
      break;
    case EAFNOSUPPORT:
      number = socket_error::kAddressFamily;
      break;
    case EADDRINUSE:
      number = socket_error::kAddressInUse;
      break;
    case EADDRNOTAVAIL:
      number = socket_error::kAddressNotAvailable;
      break;
    case ENETUNREACH:
      number = socket_error::kNetworkUnreachable;
      break;
    case ENOBUFS:
    case ENOMEM:
      number = socket_error::kNoBuffers;
      break;
    case EHOSTUNREACH:
      number = socket_error::kHostUnreachable;
      break;
    default:
      break;
  }
  return RuntimeError(number, what + ": " + std::strerror(code));
}

std::string ResolverText(int status) {
  return gai_strerror(status);
}

}  // namespace

PosixUdpSocket::PosixUdpSocket(const UdpSocketSettings& settings, ReceiveHandler onReceive)
    : settings_(settings), onReceive_(std::move(onReceive)), remoteHost_(settings.remoteHost) {}

PosixUdpSocket::~PosixUdpSocket() {
  Close();
}

void PosixUdpSocket::SetRemoteHost(const std::string& host) {
  if (host != remoteHost_) resolved_ = false;
  remoteHost_ = host;
}

void PosixUdpSocket::Open() {
  if (fd_ >= 0) {
    throw RuntimeError(socket_error::kBadState, "The socket is already open");
  }
  // One dual-stack socket reaches IPv4 and IPv6 receivers; without IPv6 it is IPv4 alone.
  int family = AF_INET6;
  int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 && errno == EAFNOSUPPORT) {
    family = AF_INET;
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  if (fd < 0) throw SystemError("Cannot create the socket", errno);

  int on = 1;
  int off = 0;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_storage local{};
  socklen_t localLength = 0;
  if (family == AF_INET6) {
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    auto* a = reinterpret_cast<sockaddr_in6*>(&local);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_any;
    a->sin6_port = htons(settings_.localPort);
    localLength = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&local);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_ANY);
    a->sin_port = htons(settings_.localPort);
    localLength = sizeof(sockaddr_in);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), localLength) != 0) {
    int code = errno;
    close(fd);
    throw SystemError("Cannot bind the socket to local port " + std::to_string(settings_.localPort),
                      code);
  }
  if (family != family_) resolved_ = false;
  fd_ = fd;
  family_ = family;
  pending_ = false;
  haveSender_ = false;
  watch_ = g_unix_fd_add(fd_, G_IO_IN, &PosixUdpSocket::OnReadable, this);
}

void PosixUdpSocket::Close() {
  if (watch_ != 0) {
    g_source_remove(watch_);
    watch_ = 0;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  pending_ = false;
  haveSender_ = false;
}

std::uint16_t PosixUdpSocket::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return sockets::PortOf(local);
}

void PosixUdpSocket::Resolve() {
  const sockets::RemoteAddress remote =
      sockets::ResolveRemoteAddress(remoteHost_, settings_.remotePort, family_, &ResolverText);
  remote_ = remote.address;
  remoteLength_ = static_cast<socklen_t>(remote.length);
  resolved_ = true;
}

void PosixUdpSocket::SendTo(std::span<const std::uint8_t> datagram, const sockaddr_storage& to,
                            socklen_t length) {
  for (;;) {
    ssize_t sent = sendto(fd_, datagram.data(), datagram.size(), 0,
                          reinterpret_cast<const sockaddr*>(&to), length);
    if (sent >= 0) return;
    if (errno != EINTR) throw SystemError("Cannot send to '" + remoteHost_ + "'", errno);
  }
}

void PosixUdpSocket::Send(std::span<const std::uint8_t> datagram) {
  if (fd_ < 0) {
    throw RuntimeError(socket_error::kBadState,
                       "The socket is closed: cannot send to '" + remoteHost_ + "'");
  }
  if (!resolved_) Resolve();
  SendTo(datagram, remote_, remoteLength_);
}

std::size_t PosixUdpSocket::ReadDatagram(std::span<std::uint8_t> buffer) {
  if (fd_ < 0 || !pending_) return 0;
  sockaddr_storage from{};
  socklen_t fromLength = sizeof from;
  ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
  pending_ = false;
  if (n < 0) throw SystemError("Cannot receive", errno);
  sender_ = from;
  senderLength_ = fromLength;
  haveSender_ = true;
  return static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size();
}

void PosixUdpSocket::SendToSender(std::span<const std::uint8_t> datagram) {
  if (fd_ < 0 || !haveSender_) {
    throw RuntimeError(socket_error::kBadState, "No datagram has been received to answer");
  }
  SendTo(datagram, sender_, senderLength_);
}

gboolean PosixUdpSocket::OnReadable(gint, GIOCondition, gpointer self) {
  auto* socket = static_cast<PosixUdpSocket*>(self);
  guint watch = socket->watch_;
  socket->Dispatch();
  // The handler may have closed the socket, and with it this watch.
  return socket->watch_ == watch ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// One datagram per wake-up, so a flood of datagrams cannot starve the rest of the loop.
void PosixUdpSocket::Dispatch() {
  const int fd = fd_;
  std::uint8_t none = 0;
  ssize_t length = recv(fd, &none, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  if (length < 0) {
    // Nothing pending after all, or an error report queued on the socket: read it away.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      int error = 0;
      socklen_t size = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    }
    return;
  }
  pending_ = true;
  try {
    if (onReceive_) onReceive_(static_cast<std::int32_t>(length));
  } catch (...) {
    // A notification has no caller to report to; the datagram is dropped.
  }
  if (fd_ == fd && pending_) {
    recv(fd, &none, 0, MSG_DONTWAIT);
    pending_ = false;
  }
}

}  // namespace dmx::posix
