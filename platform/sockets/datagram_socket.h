// The UDP socket of both systems: its states, the receiver's address resolved when first needed
// and kept until the host text changes, sending with retry, one datagram per announcement, and
// the sender of the datagram read last. The system's own calls come from a SocketCalls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "platform/clock.h"
#include "platform/sockets/socket_calls.h"
#include "platform/udp_socket.h"

namespace dmx::sockets {

class DatagramSocket : public UdpSocket {
 public:
  using Trace = std::function<void(const std::string& text)>;

  // `clock` must outlive the socket. `trace` reports what has no caller to report to.
  DatagramSocket(std::unique_ptr<SocketCalls> calls, const UdpSocketSettings& settings,
                 ReceiveHandler onReceive, Clock& clock, Trace trace);
  ~DatagramSocket() override;
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  void SetRemoteHost(const std::string& host) override;
  std::string RemoteHost() const override { return remoteHost_; }
  std::int32_t State() const override { return open_ ? kOpen : kClosed; }
  void Open() override;
  void Close() override;
  // A host that failed to resolve is not asked of the resolver again for a second: a name
  // server that does not answer would hold up every send for its time-out. Until then the
  // send fails at once with the same error; a new host text is resolved at once.
  void Send(std::span<const std::uint8_t> datagram) override;
  std::size_t ReadDatagram(std::span<std::uint8_t> buffer) override;
  void SendToSender(std::span<const std::uint8_t> datagram) override;

  // The local port the system chose, 0 while closed.
  std::uint16_t LocalPort() const;

 private:
  void OnReadable();
  void Resolve();
  void SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to);
  void TraceHandlerFailure(const std::string& what) const;

  std::unique_ptr<SocketCalls> calls_;
  UdpSocketSettings settings_;
  ReceiveHandler onReceive_;
  Clock& clock_;
  Trace trace_;
  std::string remoteHost_;
  bool open_ = false;
  Family family_ = Family::kNone;
  std::uint64_t opens_ = 0;  // tells a socket opened by a receive handler from the one before

  // The remote endpoint, resolved for remoteHost_ and the socket's family.
  bool resolved_ = false;
  Endpoint remote_;
  // The last failure to resolve remoteHost_, and the counter when it came.
  std::optional<RuntimeError> resolveFailure_;
  std::int64_t resolveFailedAt_ = 0;

  bool pending_ = false;  // an announced datagram not read yet
  bool haveSender_ = false;
  Endpoint sender_;
};

}  // namespace dmx::sockets
