// A plain Winsock datagram socket on a loopback address, the other end of the socket under test.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmx::test {

// Owns its socket, hence no copies: a second destructor would close the same handle. A failed
// construction does not throw but leaves INVALID_SOCKET, so check Ok() before using the object.
// Nothing here calls WSAStartup; Winsock must already be started in the process.
class LoopbackEndpoint {
 public:
  // Bound to `address` ("127.0.0.1", "::1", ...) on `port`, 0 for one the system picks.
  explicit LoopbackEndpoint(const std::string& address, std::uint16_t port = 0) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    // AI_NUMERICHOST rules out name lookups, so a host name fails here. The address literal
    // decides between IPv4 and IPv6 through ai_family.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return;
    socket_ = socket(found->ai_family, SOCK_DGRAM, IPPROTO_UDP);
    if (socket_ != INVALID_SOCKET &&
        bind(socket_, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
    // Placed before the early return so that the list is released whether or not the bind
    // succeeded.
    freeaddrinfo(found);
    if (socket_ == INVALID_SOCKET) return;
    // With port 0 the number is known only after the bind, so it is read back from the socket.
    // sockaddr_storage has room for either family.
    sockaddr_storage local{};
    int length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  }
  ~LoopbackEndpoint() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  LoopbackEndpoint(const LoopbackEndpoint&) = delete;
  LoopbackEndpoint& operator=(const LoopbackEndpoint&) = delete;

  bool Ok() const { return socket_ != INVALID_SOCKET; }
  std::uint16_t Port() const { return port_; }

  // The next datagram, or nothing within `limit`.
  std::optional<std::vector<std::uint8_t>> Receive(
      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    // timeval takes seconds and microseconds: 1500 ms become 1 s and 500000 µs.
    timeval wait{static_cast<long>(limit.count() / 1000),
                 static_cast<long>(limit.count() % 1000 * 1000)};
    // A timeout (0) and an error (-1) both end as no datagram.
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return std::nullopt;
    // Larger than any UDP payload, so nothing is cut off. An empty datagram gives an empty vector,
    // which differs from nullopt.
    std::vector<std::uint8_t> data(65536);
    const int n =
        recv(socket_, reinterpret_cast<char*>(data.data()), static_cast<int>(data.size()), 0);
    if (n < 0) return std::nullopt;
    data.resize(static_cast<std::size_t>(n));
    return data;
  }

  // One datagram to `port` on `address`.
  bool SendTo(const std::string& address, std::uint16_t port,
              const std::vector<std::uint8_t>& data) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
      return false;
    const int sent =
        sendto(socket_, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()),
               0, found->ai_addr, static_cast<int>(found->ai_addrlen));
    freeaddrinfo(found);
    // The address must be of the socket's own family; a failed send returns -1, which never equals
    // the size.
    return sent == static_cast<int>(data.size());
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

}  // namespace dmx::test
