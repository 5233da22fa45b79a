// A plain UDP socket for tests: the receiver of frames, the sender of polls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmx::test {

struct Datagram {
  std::vector<std::uint8_t> bytes;
  std::string address;
  std::uint16_t port = 0;
};

class UdpEndpoint {
 public:
  // Binds to `address` (IPv4 or IPv6 literal) and `port` (0: any); Bound() tells whether it did.
  UdpEndpoint(const std::string& address, std::uint16_t port);
  ~UdpEndpoint();
  UdpEndpoint(const UdpEndpoint&) = delete;
  UdpEndpoint& operator=(const UdpEndpoint&) = delete;

  bool Bound() const { return fd_ >= 0; }
  std::uint16_t Port() const;
  void SendTo(const std::string& address, std::uint16_t port,
              const std::vector<std::uint8_t>& bytes);
  // The next datagram, or nothing within `timeoutMs`.
  std::optional<Datagram> Receive(int timeoutMs);
  // Whether a datagram is there to be received, without waiting.
  bool Waiting() const;
  // Whether nothing is there but a marker sent to this endpoint now from a socket of its own,
  // received within `timeoutMs`: loopback delivers in the order sent, so what was sent here
  // before the call is read first. Proves "nothing came" without waiting a fixed time.
  bool NothingBeforeAMarker(int timeoutMs);

 private:
  std::string address_;
  int fd_ = -1;
  int family_ = 0;
};

}  // namespace dmx::test
