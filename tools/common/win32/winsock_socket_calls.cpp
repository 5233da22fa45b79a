#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include "tools/common/socket_calls.h"

namespace dmx::tools {
namespace {

SOCKET Handle(std::intptr_t socket) {
  return static_cast<SOCKET>(socket);
}

int LastError() {
  return WSAGetLastError();
}

}  // namespace

int SocketCalls::Open(int family) {
  if (const int status = Start(); status != 0) return status;
  const SOCKET s =
      WSASocketW(family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return LastError();
  // Arrivals set an event a wait can watch beside the console and the stop request; this also
  // makes the socket non-blocking, as Receive must be.
  WSAEVENT event = WSACreateEvent();
  if (event == WSA_INVALID_EVENT || WSAEventSelect(s, event, FD_READ) != 0) {
    const int error = LastError();
    if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    closesocket(s);
    return error;
  }
  socket_ = static_cast<std::intptr_t>(s);
  arrivals_ = reinterpret_cast<std::intptr_t>(event);
  return 0;
}

int SocketCalls::SetOption(int level, int name, int value) {
  return setsockopt(Handle(socket_), level, name, reinterpret_cast<const char*>(&value),
                    sizeof value) == 0
             ? 0
             : LastError();
}

int SocketCalls::Bind(const sockaddr* address, std::size_t length) {
  return bind(Handle(socket_), address, static_cast<int>(length)) == 0 ? 0 : LastError();
}

int SocketCalls::Connect(const sockaddr* address, std::size_t length) {
  return connect(Handle(socket_), address, static_cast<int>(length)) == 0 ? 0 : LastError();
}

int SocketCalls::Send(std::span<const std::uint8_t> datagram, const sockaddr* to,
                      std::size_t toLength) {
  const int sent = sendto(Handle(socket_), reinterpret_cast<const char*>(datagram.data()),
                          static_cast<int>(datagram.size()), 0, to, static_cast<int>(toLength));
  return sent != SOCKET_ERROR ? 0 : LastError();
}

int SocketCalls::Receive(std::span<std::uint8_t> buffer, std::size_t& count,
                         sockaddr_storage& from) {
  // Clears the event; reading sets it again while further datagrams wait.
  WSANETWORKEVENTS events{};
  WSAEnumNetworkEvents(Handle(socket_), reinterpret_cast<WSAEVENT>(arrivals_), &events);
  int fromLength = sizeof from;
  const int n =
      recvfrom(Handle(socket_), reinterpret_cast<char*>(buffer.data()),
               static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n == SOCKET_ERROR) {
    const int error = LastError();
    // A longer datagram than the buffer is cut to it, as on Linux.
    if (error != WSAEMSGSIZE) return error;
    count = buffer.size();
    return 0;
  }
  count = static_cast<std::size_t>(n);
  return 0;
}

int SocketCalls::LocalAddress(sockaddr_storage& address) const {
  int length = sizeof address;
  return getsockname(Handle(socket_), reinterpret_cast<sockaddr*>(&address), &length) == 0
             ? 0
             : LastError();
}

int SocketCalls::PeerAddress(sockaddr_storage& address) const {
  int length = sizeof address;
  return getpeername(Handle(socket_), reinterpret_cast<sockaddr*>(&address), &length) == 0
             ? 0
             : LastError();
}

void SocketCalls::Close() {
  if (socket_ != -1) closesocket(Handle(socket_));
  if (arrivals_ != -1) WSACloseEvent(reinterpret_cast<WSAEVENT>(arrivals_));
  socket_ = -1;
  arrivals_ = -1;
}

// Once for the program's life; the system ends it with the process.
int SocketCalls::Start() {
  static const int status = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return status;
}

bool SocketCalls::Interrupted(int code) {
  return code == WSAEINTR;
}

bool SocketCalls::NothingWaiting(int code) {
  return code == WSAEWOULDBLOCK;
}

std::string SocketCalls::ErrorText(int code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length > 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // One line, without the full stop and line end the system's texts close with.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    wide.pop_back();
  }
  for (wchar_t& c : wide) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  if (wide.empty()) return "system error " + std::to_string(code);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}

std::string SocketCalls::ResolverText(int status) {
  // getaddrinfo reports Winsock's own error codes.
  return ErrorText(status);
}

}  // namespace dmx::tools
