#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/socket_calls.h"

namespace dmx::tools {

int SocketCalls::Open(int family) {
  const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  socket_ = fd;
  arrivals_ = fd;
  return 0;
}

int SocketCalls::SetOption(int level, int name, int value) {
  return setsockopt(static_cast<int>(socket_), level, name, &value, sizeof value) == 0 ? 0 : errno;
}

int SocketCalls::Bind(const sockaddr* address, std::size_t length) {
  return bind(static_cast<int>(socket_), address, static_cast<socklen_t>(length)) == 0 ? 0 : errno;
}

int SocketCalls::Connect(const sockaddr* address, std::size_t length) {
  return connect(static_cast<int>(socket_), address, static_cast<socklen_t>(length)) == 0 ? 0
                                                                                          : errno;
}

int SocketCalls::Send(std::span<const std::uint8_t> datagram, const sockaddr* to,
                      std::size_t toLength) {
  const ssize_t sent = sendto(static_cast<int>(socket_), datagram.data(), datagram.size(), 0, to,
                              static_cast<socklen_t>(toLength));
  return sent >= 0 ? 0 : errno;
}

int SocketCalls::Receive(std::span<std::uint8_t> buffer, std::size_t& count,
                         sockaddr_storage& from) {
  socklen_t fromLength = sizeof from;
  const ssize_t n = recvfrom(static_cast<int>(socket_), buffer.data(), buffer.size(), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) return errno;
  count = static_cast<std::size_t>(n);
  return 0;
}

int SocketCalls::LocalAddress(sockaddr_storage& address) const {
  socklen_t length = sizeof address;
  return getsockname(static_cast<int>(socket_), reinterpret_cast<sockaddr*>(&address), &length) == 0
             ? 0
             : errno;
}

int SocketCalls::PeerAddress(sockaddr_storage& address) const {
  socklen_t length = sizeof address;
  return getpeername(static_cast<int>(socket_), reinterpret_cast<sockaddr*>(&address), &length) == 0
             ? 0
             : errno;
}

void SocketCalls::Close() {
  if (socket_ >= 0) close(static_cast<int>(socket_));
  socket_ = -1;
  arrivals_ = -1;
}

int SocketCalls::Start() {
  return 0;
}

bool SocketCalls::Interrupted(int code) {
  return code == EINTR;
}

bool SocketCalls::NothingWaiting(int code) {
  return code == EAGAIN || code == EWOULDBLOCK;
}

std::string SocketCalls::ErrorText(int code) {
  return std::strerror(code);
}

std::string SocketCalls::ResolverText(int status) {
  return gai_strerror(status);
}

}  // namespace dmx::tools
