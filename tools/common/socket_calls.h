// The calls of one system's datagram sockets that the tools' socket stands on: each does one
// thing to the system's socket and returns 0 or the system's error code, so the order of the
// steps, the addresses and the messages live in one place (datagram_socket.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "tools/common/socket_headers.h"
#include "tools/common/wait_calls.h"

namespace dmx::tools {

class SocketCalls {
 public:
  SocketCalls() = default;
  SocketCalls(SocketCalls&& other) noexcept
      : socket_(std::exchange(other.socket_, -1)), arrivals_(std::exchange(other.arrivals_, -1)) {}
  SocketCalls& operator=(SocketCalls&& other) noexcept {
    if (this != &other) {
      Close();
      socket_ = std::exchange(other.socket_, -1);
      arrivals_ = std::exchange(other.arrivals_, -1);
    }
    return *this;
  }
  SocketCalls(const SocketCalls&) = delete;
  SocketCalls& operator=(const SocketCalls&) = delete;
  ~SocketCalls() { Close(); }

  // A datagram socket of `family` that programs started from this one do not inherit, which
  // never waits in Receive.
  int Open(int family);
  int SetOption(int level, int name, int value);
  int Bind(const sockaddr* address, std::size_t length);
  int Connect(const sockaddr* address, std::size_t length);
  // To `to`, or to the connected peer when `to` is null.
  int Send(std::span<const std::uint8_t> datagram, const sockaddr* to, std::size_t toLength);
  // The datagram waiting, cut to `buffer`; NothingWaiting(code) when none is.
  int Receive(std::span<std::uint8_t> buffer, std::size_t& count, sockaddr_storage& from);
  int LocalAddress(sockaddr_storage& address) const;
  int PeerAddress(sockaddr_storage& address) const;
  // Ready when a datagram (or an error report of a connected socket) waits.
  Waitable Arrivals() const { return {arrivals_}; }
  void Close();

  // Starts the system's socket library where it must be started before a lookup.
  static int Start();
  static bool Interrupted(int code);
  static bool NothingWaiting(int code);
  // The system's words for an error code, and for a status of getaddrinfo.
  static std::string ErrorText(int code);
  static std::string ResolverText(int status);

 private:
  std::intptr_t socket_ = -1;
  // What a wait watches for arrivals: the descriptor itself, or an event the system sets.
  std::intptr_t arrivals_ = -1;
};

}  // namespace dmx::tools
