// The calls of one system's datagram sockets that the shared socket logic stands on: each does
// one thing to the system's socket and reports the system's error code, so the order of the
// steps, the errors a host sees and the datagram bookkeeping live in one place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// What a lookup of the receiver's address found: the address, or the runtime error to raise.
struct LookupAnswer {
  Endpoint address;
  std::optional<base::RuntimeError> failure;
};

// A lookup of the receiver's address running on a thread of its own. Destroying it does not
// wait: a lookup still running is left to end by itself, and its answer goes nowhere.
class AddressLookup {
 public:
  virtual ~AddressLookup() = default;
  // Waits at most `milliseconds` for the answer; whether it is there.
  virtual bool Wait(std::uint32_t milliseconds) = 0;
  // The answer, once Wait has said it is there.
  virtual LookupAnswer Answer() = 0;
};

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

  // The receiver's address for a socket of `family` when `host` is an address, found at once;
  // nothing when it is a name, which only a lookup can answer. Raises the socket's runtime
  // error for a text that can be neither.
  virtual std::optional<Endpoint> AddressAtOnce(const std::string& host, std::uint16_t port,
                                                Family family) = 0;
  // Starts looking up the name `host` away from the host's thread. `ended` is called on the
  // host's thread once the answer is there, unless the lookup has been destroyed by then.
  // Raises the socket's runtime error when the lookup cannot be started.
  virtual std::unique_ptr<AddressLookup> StartLookup(const std::string& host, std::uint16_t port,
                                                     Family family,
                                                     std::function<void()> ended) = 0;
  // What a send raises while the lookup of `host` has not answered: the resolver's "try again".
  virtual base::RuntimeError LookupNotAnswered(const std::string& host) const = 0;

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
  virtual base::RuntimeError Failure(const std::string& what, int code) const = 0;
  // Whether `code` says a call was interrupted and may simply be made again.
  virtual bool Interrupted(int code) const = 0;
};

}  // namespace dmx::sockets
