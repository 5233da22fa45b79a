// A UDP datagram socket with a remote host, as the network plug-in uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace dmx::platform {

struct UdpSocketSettings {
  std::string remoteHost = "127.0.0.1";
  std::uint16_t remotePort = 3333;
  std::uint16_t localPort = 0;  // 0: the system picks a free port when the socket is opened
};

// Runtime error numbers a socket raises, those of the platform's socket control.
namespace socket_error {
inline constexpr std::int32_t kAccessDenied = 10013;
inline constexpr std::int32_t kMessageTooLong = 10040;
inline constexpr std::int32_t kAddressFamily = 10047;
inline constexpr std::int32_t kAddressInUse = 10048;
inline constexpr std::int32_t kAddressNotAvailable = 10049;
inline constexpr std::int32_t kNetworkUnreachable = 10051;
inline constexpr std::int32_t kNoBuffers = 10055;
inline constexpr std::int32_t kHostUnreachable = 10065;
inline constexpr std::int32_t kHostNotFound = 11001;
inline constexpr std::int32_t kTryAgain = 11002;  // a lookup not answered yet, on Windows
inline constexpr std::int32_t kBadState = 40006;
inline constexpr std::int32_t kSocketError = 40017;
}  // namespace socket_error

class UdpSocket {
 public:
  // Called on the host's thread once per arriving datagram, with its byte count. The handler
  // reads it with ReadDatagram; a datagram it leaves unread is dropped afterwards.
  using ReceiveHandler = std::function<void(std::int32_t byteCount)>;

  static constexpr std::int32_t kClosed = 0;
  static constexpr std::int32_t kOpen = 1;

  virtual ~UdpSocket() = default;

  // The text is kept exactly as given; a name is looked up away from the host's thread.
  virtual void SetRemoteHost(const std::string& host) = 0;
  virtual std::string RemoteHost() const = 0;

  virtual std::int32_t State() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;  // closing a closed socket is harmless

  // One datagram to the remote host and port, length preserved.
  virtual void Send(std::span<const std::uint8_t> datagram) = 0;

  // Inside the receive handler: copies the pending datagram's first bytes into `buffer` and
  // returns their count.
  virtual std::size_t ReadDatagram(std::span<std::uint8_t> buffer) = 0;

  // One datagram to the sender of the datagram read last.
  virtual void SendToSender(std::span<const std::uint8_t> datagram) = 0;
};

}  // namespace dmx::platform
