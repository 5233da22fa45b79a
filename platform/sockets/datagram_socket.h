// The UDP socket of both systems: its states, the receiver's address found away from the host's
// thread and kept until the host text changes, sending with retry, the datagrams waiting handed
// on at each announcement, and the sender of the datagram read last. The system's own calls come
// from a SocketCalls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "platform/clock.h"
#include "platform/sockets/socket_calls.h"
#include "platform/udp_socket.h"

namespace dmx::sockets {

class DatagramSocket : public platform::UdpSocket {
 public:
  using Trace = std::function<void(const std::string& text)>;

  // `clock` must outlive the socket. `trace` reports what has no caller to report to.
  DatagramSocket(std::unique_ptr<SocketCalls> calls, const platform::UdpSocketSettings& settings,
                 ReceiveHandler onReceive, platform::Clock& clock, Trace trace);
  ~DatagramSocket() override;
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  // How long a send waits for the lookup of the receiver's name, counted from the lookup's
  // start: enough for a name in the hosts file or a resolver's cache, short enough for a frame.
  static constexpr std::uint32_t kLookupWaitMilliseconds = 30;
  // The pause after a failed lookup before the next, doubled after each failure up to the last.
  static constexpr std::uint32_t kFirstRetryPauseMilliseconds = 1000;
  static constexpr std::uint32_t kLongestRetryPauseMilliseconds = 30000;
  // Datagrams handed to the receive handler at one announcement at most; the system announces
  // the rest again.
  static constexpr int kDatagramsPerAnnouncement = 64;

  // A new text is looked up at once while the socket is open, else at the next Open.
  void SetRemoteHost(const std::string& host) override;
  std::string RemoteHost() const override { return remoteHost_; }
  std::int32_t State() const override { return open_ ? kOpen : kClosed; }
  void Open() override;
  void Close() override;
  // An address is used at once. A name is looked up on a thread of its own (started at Open,
  // at a new text, or here), and a send waits for it only until kLookupWaitMilliseconds after
  // its start; after that it fails at once with the resolver's "try again", and the latest
  // datagram so refused is sent when the address comes. A failed lookup is repeated only after
  // a pause that grows from a second to half a minute; until then a send fails at once with its
  // error. A new host text is looked up afresh.
  void Send(std::span<const std::uint8_t> datagram) override;
  std::size_t ReadDatagram(std::span<std::uint8_t> buffer) override;
  void SendToSender(std::span<const std::uint8_t> datagram) override;

  // The local port the system chose, 0 while closed.
  std::uint16_t LocalPort() const;

 private:
  void OnReadable();
  // One waiting datagram to the receive handler; false when none waited, or when the handler
  // closed the socket or could not read it.
  bool HandleOneDatagram();
  // Starts finding the receiver's address unless it is known, being looked up, or resting
  // after a failure. Raises for a host text that cannot be an address or a name.
  void BeginResolving();
  void BeginResolvingQuietly();
  bool Resting() const;
  void ForgetAddress();
  // The answer of the lookup, taken over from it.
  void TakeAnswer();
  void OnLookupEnded();
  void SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to);
  void TraceHandlerFailure(const std::string& what) const;
  std::int64_t Counts(std::uint32_t milliseconds) const;

  std::unique_ptr<SocketCalls> calls_;
  platform::UdpSocketSettings settings_;
  ReceiveHandler onReceive_;
  platform::Clock& clock_;
  Trace trace_;
  std::string remoteHost_;
  std::string quotedHost_;  // as the socket's errors quote it, once for a host text of any size
  bool open_ = false;
  Family family_ = Family::kNone;
  std::uint64_t opens_ = 0;  // tells a socket opened by a receive handler from the one before

  // The remote endpoint, resolved for remoteHost_ and the socket's family.
  bool resolved_ = false;
  Endpoint remote_;
  // What remoteHost_ raises when it can be neither an address nor a name.
  std::optional<base::RuntimeError> unusable_;
  // The lookup of remoteHost_ running, the counter when it began, and what a send raises while
  // it has not answered.
  std::unique_ptr<AddressLookup> lookup_;
  std::int64_t lookupBegan_ = 0;
  std::optional<base::RuntimeError> notAnswered_;
  // The last failure to resolve remoteHost_, the counter when it came, and the failures since
  // the text was new or last resolved.
  std::optional<base::RuntimeError> resolveFailure_;
  std::int64_t resolveFailedAt_ = 0;
  int failures_ = 0;
  // The latest datagram a send refused while the lookup ran, to go out when it answers.
  std::vector<std::uint8_t> refused_;
  bool haveRefused_ = false;

  bool pending_ = false;        // an announced datagram not read yet
  bool receiveFailed_ = false;  // reading the announced datagram failed
  bool haveSender_ = false;
  Endpoint sender_;
};

}  // namespace dmx::sockets
