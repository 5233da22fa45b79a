// The receiving tools' UDP socket: bound to a local address to listen, or connected to a peer to
// poll it. Addresses are IPv4 or IPv6 literals (an IPv6 one may stand in brackets) or host names.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/socket_calls.h"
#include "tools/common/wait_calls.h"

namespace dmx::tools {

class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a datagram comes from or goes to. The address is numeric; an IPv4 sender reaching an
// IPv6 socket is given as the IPv4 address it is.
struct Endpoint {
  std::string address;
  std::uint16_t port = 0;

  // "address:port", an IPv6 address in brackets.
  std::string Text() const;
  bool operator==(const Endpoint&) const = default;
};

// The numeric addresses `host` stands for, written as Endpoint writes them. Raises SocketError
// when it stands for none.
std::vector<std::string> ResolveAddresses(const std::string& host);

class DatagramSocket {
 public:
  enum class Wait { kDatagram, kTimeout, kInterrupted };

  // Both raise SocketError with the reason when the address is unusable.
  static DatagramSocket Bound(const std::string& host, std::uint16_t port);
  static DatagramSocket Connected(const std::string& host, std::uint16_t port);
  // Every IPv4 and IPv6 address of the machine, on one socket (IPv4 alone where the system has
  // no IPv6).
  static DatagramSocket BoundToAll(std::uint16_t port);

  // "address:port", an IPv6 address in brackets.
  std::string LocalAddress() const;
  std::string PeerAddress() const;

  // Ready when a datagram waits, for a loop that waits on more than the socket.
  Waitable Arrivals() const { return calls_.Arrivals(); }

  // Room for this many bytes of datagrams that arrive while the owner is busy.
  void SetReceiveBuffer(int bytes);

  void Send(std::span<const std::uint8_t> datagram);
  // To a numeric address, from a bound socket.
  void SendTo(const Endpoint& to, std::span<const std::uint8_t> datagram);

  // Waits up to `timeoutMs` (negative: without limit) for the next datagram; with kDatagram,
  // `bytes` holds all of it and `sender` its origin. kInterrupted: a signal arrived first.
  // With `timeoutMs` 0 it takes a datagram that waits, as after a wait on Arrivals.
  Wait Receive(int timeoutMs, std::vector<std::uint8_t>& bytes, Endpoint& sender);
  Wait Receive(int timeoutMs, std::vector<std::uint8_t>& bytes, std::string& sender);

 private:
  explicit DatagramSocket(SocketCalls calls) : calls_(std::move(calls)) {}
  SocketCalls calls_;
};

}  // namespace dmx::tools
