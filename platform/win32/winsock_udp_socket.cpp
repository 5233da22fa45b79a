#include "platform/win32/winsock_udp_socket.h"

#include <mswsock.h>

#include <cstring>

#include "base/runtime_error.h"
#include "platform/sockets/remote_address.h"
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

}  // namespace

void StartWinsock() {
  static const int started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw SocketError("Cannot start Winsock", started);
}

WinsockUdpSocket::WinsockUdpSocket(MessageWindow& window, const UdpSocketSettings& settings,
                                   ReceiveHandler onReceive)
    : window_(window),
      message_(window.AddMessage(
          [this](WPARAM wParam, LPARAM lParam) { OnNotification(wParam, lParam); })),
      settings_(settings),
      onReceive_(std::move(onReceive)),
      remoteHost_(settings.remoteHost) {}

WinsockUdpSocket::~WinsockUdpSocket() {
  Close();
  window_.RemoveMessage(message_);
}

void WinsockUdpSocket::SetRemoteHost(const std::string& host) {
  if (host != remoteHost_) resolved_ = false;
  remoteHost_ = host;
}

void WinsockUdpSocket::Open() {
  if (socket_ != INVALID_SOCKET) {
    throw RuntimeError(socket_error::kBadState, "The socket is already open");
  }
  // One dual-stack socket reaches IPv4 and IPv6 receivers; without IPv6 it is IPv4 alone.
  int family = AF_INET6;
  SOCKET s = WSASocketW(AF_INET6, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET && WSAGetLastError() == WSAEAFNOSUPPORT) {
    family = AF_INET;
    s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  }
  if (s == INVALID_SOCKET) throw SocketError("Cannot create the socket", WSAGetLastError());

  BOOL on = TRUE;
  DWORD off = 0;
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  IgnoreUnreachablePorts(s);
  sockaddr_storage local{};
  int localLength = 0;
  if (family == AF_INET6) {
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off), sizeof off);
    auto* a = reinterpret_cast<sockaddr_in6*>(&local);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_any;
    a->sin6_port = htons(settings_.localPort);
    localLength = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&local);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_ANY);
    a->sin_port = htons(settings_.localPort);
    localLength = sizeof(sockaddr_in);
  }
  if (bind(s, reinterpret_cast<sockaddr*>(&local), localLength) != 0) {
    const int code = WSAGetLastError();
    closesocket(s);
    throw SocketError("Cannot bind the socket to local port " + std::to_string(settings_.localPort),
                      code);
  }
  // Also makes the socket non-blocking.
  if (WSAAsyncSelect(s, window_.Handle(), message_, FD_READ) != 0) {
    const int code = WSAGetLastError();
    closesocket(s);
    throw SocketError("Cannot watch the socket", code);
  }
  if (family != family_) resolved_ = false;
  socket_ = s;
  family_ = family;
  pending_ = false;
  haveSender_ = false;
}

void WinsockUdpSocket::Close() {
  if (socket_ != INVALID_SOCKET) {
    // closesocket cancels the notifications; one already queued finds the socket gone.
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  pending_ = false;
  haveSender_ = false;
}

std::uint16_t WinsockUdpSocket::LocalPort() const {
  if (socket_ == INVALID_SOCKET) return 0;
  sockaddr_storage local{};
  int length = sizeof local;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return sockets::PortOf(local);
}

void WinsockUdpSocket::Resolve() {
  const sockets::RemoteAddress remote =
      sockets::ResolveRemoteAddress(remoteHost_, settings_.remotePort, family_, &ResolverErrorText);
  remote_ = remote.address;
  remoteLength_ = static_cast<int>(remote.length);
  resolved_ = true;
}

void WinsockUdpSocket::SendTo(std::span<const std::uint8_t> datagram, const sockaddr_storage& to,
                              int length) {
  for (;;) {
    const int sent = sendto(socket_, reinterpret_cast<const char*>(datagram.data()),
                            static_cast<int>(datagram.size()), 0,
                            reinterpret_cast<const sockaddr*>(&to), length);
    if (sent != SOCKET_ERROR) return;
    const int code = WSAGetLastError();
    if (code != WSAEINTR) throw SocketError("Cannot send to '" + remoteHost_ + "'", code);
  }
}

void WinsockUdpSocket::Send(std::span<const std::uint8_t> datagram) {
  if (socket_ == INVALID_SOCKET) {
    throw RuntimeError(socket_error::kBadState,
                       "The socket is closed: cannot send to '" + remoteHost_ + "'");
  }
  if (!resolved_) Resolve();
  SendTo(datagram, remote_, remoteLength_);
}

std::size_t WinsockUdpSocket::ReadDatagram(std::span<std::uint8_t> buffer) {
  if (socket_ == INVALID_SOCKET || !pending_) return 0;
  sockaddr_storage from{};
  int fromLength = sizeof from;
  // A buffer shorter than the datagram gets its first bytes; the rest is dropped, as on Linux.
  char none = 0;
  char* into = buffer.empty() ? &none : reinterpret_cast<char*>(buffer.data());
  const int capacity = buffer.empty() ? 1 : static_cast<int>(buffer.size());
  int n = recvfrom(socket_, into, capacity, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  pending_ = false;
  if (n == SOCKET_ERROR) {
    const int code = WSAGetLastError();
    if (code != WSAEMSGSIZE) throw SocketError("Cannot receive", code);
    n = capacity;
  }
  sender_ = from;
  senderLength_ = fromLength;
  haveSender_ = true;
  const auto count = static_cast<std::size_t>(n);
  return count < buffer.size() ? count : buffer.size();
}

void WinsockUdpSocket::SendToSender(std::span<const std::uint8_t> datagram) {
  if (socket_ == INVALID_SOCKET || !haveSender_) {
    throw RuntimeError(socket_error::kBadState, "No datagram has been received to answer");
  }
  SendTo(datagram, sender_, senderLength_);
}

void WinsockUdpSocket::OnNotification(WPARAM wParam, LPARAM lParam) {
  // A notification queued for a socket closed since (or for an earlier socket) is stale.
  if (socket_ == INVALID_SOCKET || static_cast<SOCKET>(wParam) != socket_) return;
  if (WSAGETSELECTEVENT(lParam) != FD_READ) return;
  Dispatch();
}

// One datagram per notification: the system posts the next one when a datagram is still
// pending after the receive, so a flood of datagrams cannot starve the rest of the loop.
void WinsockUdpSocket::Dispatch() {
  const SOCKET s = socket_;
  if (peek_.empty()) peek_.resize(kLargestDatagram);
  const int length = recv(s, peek_.data(), static_cast<int>(peek_.size()), MSG_PEEK);
  if (length == SOCKET_ERROR) {
    // Nothing pending after all, or an error report of an earlier send: it is consumed.
    return;
  }
  pending_ = true;
  try {
    if (onReceive_) onReceive_(static_cast<std::int32_t>(length));
  } catch (...) {
    // A notification has no caller to report to; the datagram is dropped.
  }
  if (socket_ == s && pending_) {
    char none = 0;
    recv(s, &none, 1, 0);
    pending_ = false;
  }
}

}  // namespace dmx::win32
