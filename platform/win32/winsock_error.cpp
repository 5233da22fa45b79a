/*
 * Translates Winsock codes into the numbers and texts that socket errors carry. SocketError
 * searches the kConditions table and builds a RuntimeError, while ResolverErrorText returns only a
 * text. The two stay separate because one code can read differently in each: WSAEAFNOSUPPORT is
 * "Address family not supported by protocol" for a socket call and "ai_family not supported" for
 * the resolver.
 */
#include "platform/win32/winsock_error.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/udp_socket.h"

namespace dmx::win32 {
namespace {

// One row maps a Winsock code to the error number and the text after the colon. Numbers may
// repeat: WSAENOBUFS and WSA_NOT_ENOUGH_MEMORY share kNoBuffers but keep their own texts.
struct Condition {
  int code;
  std::int32_t number;
  const char* text;
};

// The texts are those of the C library on Linux for the matching errno.
constexpr Condition kConditions[] = {
    {WSAEACCES, socket_error::kAccessDenied, "Permission denied"},
    {WSAEMSGSIZE, socket_error::kMessageTooLong, "Message too long"},
    {WSAEAFNOSUPPORT, socket_error::kAddressFamily, "Address family not supported by protocol"},
    {WSAEADDRINUSE, socket_error::kAddressInUse, "Address already in use"},
    {WSAEADDRNOTAVAIL, socket_error::kAddressNotAvailable, "Cannot assign requested address"},
    {WSAENETUNREACH, socket_error::kNetworkUnreachable, "Network is unreachable"},
    {WSAENOBUFS, socket_error::kNoBuffers, "No buffer space available"},
    {WSA_NOT_ENOUGH_MEMORY, socket_error::kNoBuffers, "Cannot allocate memory"},
    {WSAEHOSTUNREACH, socket_error::kHostUnreachable, "No route to host"},
    {WSAENETDOWN, socket_error::kSocketError, "Network is down"},
    {WSAECONNRESET, socket_error::kSocketError, "Connection reset by peer"},
    {WSAEINVAL, socket_error::kSocketError, "Invalid argument"},
    {WSAEMFILE, socket_error::kSocketError, "Too many open files"},
    {WSAEPROTONOSUPPORT, socket_error::kSocketError, "Protocol not supported"},
    {WSAESOCKTNOSUPPORT, socket_error::kSocketError, "Socket type not supported"},
    {WSAENOTSOCK, socket_error::kSocketError, "Socket operation on non-socket"},
    {WSAEWOULDBLOCK, socket_error::kSocketError, "Resource temporarily unavailable"},
    {WSAEINTR, socket_error::kSocketError, "Interrupted system call"},
    {WSANOTINITIALISED, socket_error::kSocketError, "Winsock is not initialised"},
};

}  // namespace

RuntimeError SocketError(const std::string& what, int code) {
  // The first matching row wins, so a second row for the same code would have no effect.
  for (const Condition& condition : kConditions) {
    if (condition.code == code) {
      return RuntimeError(condition.number, what + ": " + condition.text);
    }
  }
  // A code outside the table gets the general number and stays visible in the text: 10060 ends in
  // "Winsock error 10060".
  return RuntimeError(socket_error::kSocketError, what + ": Winsock error " + std::to_string(code));
}

std::string ResolverErrorText(int code) {
  // The Windows headers define getaddrinfo's EAI_ results as Winsock codes, so EAI_NONAME arrives
  // here as WSAHOST_NOT_FOUND.
  switch (code) {
    case WSAHOST_NOT_FOUND:
      return "Name or service not known";
    case WSATRY_AGAIN:
      return "Temporary failure in name resolution";
    case WSANO_RECOVERY:
      return "Non-recoverable failure in name resolution";
    case WSANO_DATA:
      return "No address associated with hostname";
    case WSAEAFNOSUPPORT:
      return "ai_family not supported";
    case WSA_NOT_ENOUGH_MEMORY:
      return "Memory allocation failure";
    case WSATYPE_NOT_FOUND:
      return "Servname not supported for ai_socktype";
    case WSAESOCKTNOSUPPORT:
      return "ai_socktype not supported";
    default:
      return "Unknown error " + std::to_string(code);
  }
}

}  // namespace dmx::win32
