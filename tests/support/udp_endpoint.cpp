/*
 * Wraps one datagram socket for IPv4 or IPv6, with the family taken from the address literal it is
 * bound to. Construction either ends with a bound socket or leaves the descriptor at -1, which
 * callers are to check before using the rest. Sending and receiving both go through
 * sockaddr_storage, so the same code serves both families.
 */
#include "tests/support/udp_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace dmx::test {
namespace {

// Tries the text as IPv4 first, then as IPv6; host names are not resolved. On false, `length` is
// left as it was.
bool MakeAddress(const std::string& address, std::uint16_t port, sockaddr_storage& out,
                 socklen_t& length) {
  out = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

}  // namespace

UdpEndpoint::UdpEndpoint(const std::string& address, std::uint16_t port) : address_(address) {
  sockaddr_storage local{};
  socklen_t length = 0;
  if (!MakeAddress(address, port, local, length)) return;
  family_ = local.ss_family;
  fd_ = socket(family_, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // 4 << 20 asks for 4 MiB, so that a burst of frames can queue until the test reads it. The
  // result is not checked, as the system may grant less and the socket still works.
  int buffer = 4 << 20;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  // Closing and resetting to -1 makes Bound() false and keeps the destructor from closing the
  // descriptor again.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), length) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

UdpEndpoint::~UdpEndpoint() {
  if (fd_ >= 0) close(fd_);
}

// Asks the socket itself, so the port the system picked for a requested 0 is returned.
std::uint16_t UdpEndpoint::Port() const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
  return local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

void UdpEndpoint::SendTo(const std::string& address, std::uint16_t port,
                         const std::vector<std::uint8_t>& bytes) {
  sockaddr_storage to{};
  socklen_t length = 0;
  // An address that is not a literal sends nothing and raises nothing.
  if (!MakeAddress(address, port, to, length)) return;
  sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), length);
}

bool UdpEndpoint::Waiting() const {
  pollfd wait{fd_, POLLIN, 0};
  return poll(&wait, 1, 0) > 0;
}

// Both the sender's port and the text must match, so another datagram that happens to say "marker"
// does not pass. False also covers a marker that did not arrive in time. The datagram read first
// is consumed either way.
bool UdpEndpoint::NothingBeforeAMarker(int timeoutMs) {
  UdpEndpoint marker(address_, 0);
  const std::vector<std::uint8_t> text = {'m', 'a', 'r', 'k', 'e', 'r'};
  marker.SendTo(address_, Port(), text);
  std::optional<Datagram> first = Receive(timeoutMs);
  return first && first->port == marker.Port() && first->bytes == text;
}

std::optional<Datagram> UdpEndpoint::Receive(int timeoutMs) {
  pollfd wait{fd_, POLLIN, 0};
  if (poll(&wait, 1, timeoutMs) <= 0) return std::nullopt;
  Datagram d;
  // Larger than any UDP payload, so a datagram is not cut off; the vector shrinks to the received
  // size below.
  d.bytes.resize(65536);
  sockaddr_storage from{};
  socklen_t length = sizeof from;
  ssize_t n =
      recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
  // Zero is not a failure: an empty datagram is returned with empty bytes and its sender.
  if (n < 0) return std::nullopt;
  d.bytes.resize(static_cast<std::size_t>(n));
  char text[INET6_ADDRSTRLEN] = {};
  if (from.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<sockaddr_in6*>(&from);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    d.port = ntohs(a->sin6_port);
  } else {
    const auto* a = reinterpret_cast<sockaddr_in*>(&from);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    d.port = ntohs(a->sin_port);
  }
  d.address = text;
  return d;
}

}  // namespace dmx::test
