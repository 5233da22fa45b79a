#include "platform/win32/winsock_udp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

#include <vector>

#include "base/runtime_error.h"
#include "platform/sockets/remote_address.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/winsock_error.h"

namespace dmx::win32 {
namespace {

constexpr std::size_t kLargestDatagram = 65536;

// A datagram sent to a port nobody listens on makes the system report "connection reset" at the
// next receive of an unconnected socket; Linux does not, and the plug-in sends to receivers that
// come and go. Systems that do not know the request simply keep the default.
void IgnoreUnreachablePorts(SOCKET socket) {
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
           nullptr);
}

// The socket calls of Windows over one Winsock socket, announced to a window's message.
class WinsockSocketCalls final : public sockets::SocketCalls {
 public:
  explicit WinsockSocketCalls(MessageWindow& window)
      : window_(window), message_(window.AddMessage([this](WPARAM wParam, LPARAM lParam) {
          OnNotification(wParam, lParam);
        })) {}

  ~WinsockSocketCalls() override {
    Close();
    window_.RemoveMessage(message_);
  }

  WinsockSocketCalls(const WinsockSocketCalls&) = delete;
  WinsockSocketCalls& operator=(const WinsockSocketCalls&) = delete;

  void SetReadableHandler(std::function<void()> onReadable) override {
    onReadable_ = std::move(onReadable);
  }

  int Create(sockets::Family& family) override {
    // One dual-stack socket reaches IPv4 and IPv6 receivers; without IPv6 it is IPv4 alone.
    family = sockets::Family::kDualStack;
    socket_ = WSASocketW(AF_INET6, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket_ == INVALID_SOCKET && WSAGetLastError() == WSAEAFNOSUPPORT) {
      family = sockets::Family::kIPv4;
      socket_ =
          WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    }
    if (socket_ == INVALID_SOCKET) return WSAGetLastError();
    family_ = family;
    BOOL on = TRUE;
    DWORD off = 0;
    setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    IgnoreUnreachablePorts(socket_);
    if (family == sockets::Family::kDualStack) {
      setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off),
                 sizeof off);
    }
    return 0;
  }

  int Bind(std::uint16_t localPort) override {
    const sockets::Endpoint local = sockets::WildcardAddress(family_, localPort);
    return bind(socket_, sockets::AddressOf(local), local.length) != 0 ? WSAGetLastError() : 0;
  }

  // Also makes the socket non-blocking.
  int Watch() override {
    return WSAAsyncSelect(socket_, window_.Handle(), message_, FD_READ) != 0 ? WSAGetLastError()
                                                                             : 0;
  }

  void Close() override {
    if (socket_ != INVALID_SOCKET) {
      // closesocket cancels the notifications; one already queued finds the socket gone.
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
  }

  sockets::Endpoint Resolve(const std::string& host, std::uint16_t port,
                            sockets::Family family) override {
    return sockets::ResolveRemoteAddress(host, port, family, &ResolverErrorText);
  }

  int SendTo(std::span<const std::uint8_t> datagram, const sockets::Endpoint& to) override {
    const int sent =
        sendto(socket_, reinterpret_cast<const char*>(datagram.data()),
               static_cast<int>(datagram.size()), 0, sockets::AddressOf(to), to.length);
    return sent != SOCKET_ERROR ? 0 : WSAGetLastError();
  }

  // Winsock has no peek of the length alone: the datagram is peeked whole.
  std::optional<std::int32_t> PendingLength() override {
    if (peek_.empty()) peek_.resize(kLargestDatagram);
    const int length = recv(socket_, peek_.data(), static_cast<int>(peek_.size()), MSG_PEEK);
    // Nothing pending after all, or an error report of an earlier send: it is consumed.
    if (length == SOCKET_ERROR) return std::nullopt;
    return static_cast<std::int32_t>(length);
  }

  int ReceiveFrom(std::span<std::uint8_t> buffer, std::size_t& count,
                  sockets::Endpoint& from) override {
    int fromLength = static_cast<int>(sizeof from.bytes);
    // A buffer shorter than the datagram gets its first bytes; the rest is dropped, as on Linux.
    char none = 0;
    char* into = buffer.empty() ? &none : reinterpret_cast<char*>(buffer.data());
    const int capacity = buffer.empty() ? 1 : static_cast<int>(buffer.size());
    int n = recvfrom(socket_, into, capacity, 0, sockets::AddressOf(from), &fromLength);
    if (n == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      if (code != WSAEMSGSIZE) return code;
      n = capacity;
    }
    from.length = fromLength;
    count = static_cast<std::size_t>(n);
    return 0;
  }

  void Discard() override {
    char none = 0;
    recv(socket_, &none, 1, 0);
  }

  std::uint16_t LocalPort() const override {
    sockets::Endpoint local;
    int length = static_cast<int>(sizeof local.bytes);
    if (getsockname(socket_, sockets::AddressOf(local), &length) != 0) return 0;
    return sockets::PortOf(local);
  }

  RuntimeError Failure(const std::string& what, int code) const override {
    return SocketError(what, code);
  }

  bool Interrupted(int code) const override { return code == WSAEINTR; }

 private:
  void OnNotification(WPARAM wParam, LPARAM lParam) {
    // A notification queued for a socket closed since (or for an earlier socket) is stale.
    if (socket_ == INVALID_SOCKET || static_cast<SOCKET>(wParam) != socket_) return;
    if (WSAGETSELECTEVENT(lParam) != FD_READ) return;
    // The system posts the next notification when a datagram is still pending after a receive.
    if (onReadable_) onReadable_();
  }

  MessageWindow& window_;
  UINT message_;
  std::function<void()> onReadable_;
  SOCKET socket_ = INVALID_SOCKET;
  sockets::Family family_ = sockets::Family::kNone;
  std::vector<char> peek_;  // room for the largest datagram, to learn a pending one's size
};

Clock& PerformanceCounterClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace

void StartWinsock() {
  static const int started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw SocketError("Cannot start Winsock", started);
}

WinsockUdpSocket::WinsockUdpSocket(MessageWindow& window, const UdpSocketSettings& settings,
                                   ReceiveHandler onReceive, Clock& clock, Trace trace)
    : DatagramSocket(std::make_unique<WinsockSocketCalls>(window), settings, std::move(onReceive),
                     clock, std::move(trace)) {}

WinsockUdpSocket::WinsockUdpSocket(MessageWindow& window, const UdpSocketSettings& settings,
                                   ReceiveHandler onReceive)
    : WinsockUdpSocket(window, settings, std::move(onReceive), PerformanceCounterClock(), {}) {}

}  // namespace dmx::win32
