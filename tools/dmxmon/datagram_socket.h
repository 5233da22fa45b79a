// The monitor's UDP socket: bound to a local address to listen, or connected to a peer to poll
// it. Addresses are IPv4 or IPv6 literals (an IPv6 one may stand in brackets) or host names.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace dmx::mon {

class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DatagramSocket {
 public:
  enum class Wait { kDatagram, kTimeout, kInterrupted };

  // Both raise SocketError with the reason when the address is unusable.
  static DatagramSocket Bound(const std::string& host, std::uint16_t port);
  static DatagramSocket Connected(const std::string& host, std::uint16_t port);

  DatagramSocket(DatagramSocket&& other) noexcept;
  DatagramSocket& operator=(DatagramSocket&& other) noexcept;
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;
  ~DatagramSocket();

  // "address:port", an IPv6 address in brackets.
  std::string LocalAddress() const;
  std::string PeerAddress() const;

  void Send(std::span<const std::uint8_t> datagram);

  // Waits up to `timeoutMs` (negative: without limit) for the next datagram; with kDatagram,
  // `bytes` holds all of it and `sender` its origin. kInterrupted: a signal arrived first.
  Wait Receive(int timeoutMs, std::vector<std::uint8_t>& bytes, std::string& sender);

 private:
  explicit DatagramSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace dmx::mon
