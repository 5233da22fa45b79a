// The calls of one system's datagram sockets that the shared socket logic stands on: each does
// one thing to the system's socket and reports the system's error code, so the order of the
// steps, the errors a host sees and the datagram bookkeeping live in one place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/runtime_error.h"

namespace dmx::sockets {

// A socket address in the system's own form, carried without being looked into.
struct Endpoint {
  alignas(8) std::array<std::uint8_t, 128> bytes{};  // room for the largest socket address
  int length = 0;
};

// The kind of socket the system gave: one dual-stack socket, or IPv4 alone where the system has
// no IPv6.
enum class Family { kNone, kDualStack, kIPv4 };

class SocketCalls {
 public:
  virtual ~SocketCalls() = default;

  // Where arrivals are announced, on the host's thread; set once, before the first Open.
  virtual void SetReadableHandler(std::function<void()> onReadable) = 0;

  // Each of these returns 0 or the system's error code. Create makes a dual-stack socket (an IPv4
  // one where there is no IPv6) with broadcasts allowed; Bind binds it to every local address at
  // `localPort`; Watch starts announcing arrivals. Close ends the socket (none is harmless).
  virtual int Create(Family& family) = 0;
  virtual int Bind(std::uint16_t localPort) = 0;
  virtual int Watch() = 0;
  virtual void Close() = 0;

  // The receiver's address for a socket of `family`; raises the socket's runtime error.
  virtual Endpoint Resolve(const std::string& host, std::uint16_t port, Family family) = 0;

  virtual int SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to) = 0;
  // The length of the datagram waiting, or nothing when none is (an error report waiting instead
  // is read away).
  virtual std::optional<std::int32_t> PendingLength() = 0;
  // Reads the waiting datagram into `buffer` (its first bytes, when it is longer) and sets
  // `count` to the bytes stored.
  virtual int ReceiveFrom(std::span<std::uint8_t> buffer, std::size_t& count, Endpoint& from) = 0;
  // Drops the waiting datagram.
  virtual void Discard() = 0;
  virtual std::uint16_t LocalPort() const = 0;  // 0 when it cannot be read

  // `what` followed by ": " and the system's text for `code`, with the socket control's number.
  virtual RuntimeError Failure(const std::string& what, int code) const = 0;
  // Whether `code` says a call was interrupted and may simply be made again.
  virtual bool Interrupted(int code) const = 0;
};

}  // namespace dmx::sockets
