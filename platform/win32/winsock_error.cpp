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
    {WSAEACCES, platform::socket_error::kAccessDenied, "Permission denied"},
    {WSAEMSGSIZE, platform::socket_error::kMessageTooLong, "Message too long"},
    {WSAEAFNOSUPPORT, platform::socket_error::kAddressFamily,
     "Address family not supported by protocol"},
    {WSAEADDRINUSE, platform::socket_error::kAddressInUse, "Address already in use"},
    {WSAEADDRNOTAVAIL, platform::socket_error::kAddressNotAvailable,
     "Cannot assign requested address"},
    {WSAENETUNREACH, platform::socket_error::kNetworkUnreachable, "Network is unreachable"},
    {WSAENOBUFS, platform::socket_error::kNoBuffers, "No buffer space available"},
    {WSA_NOT_ENOUGH_MEMORY, platform::socket_error::kNoBuffers, "Cannot allocate memory"},
    {WSAEHOSTUNREACH, platform::socket_error::kHostUnreachable, "No route to host"},
    {WSAENETDOWN, platform::socket_error::kSocketError, "Network is down"},
    {WSAECONNRESET, platform::socket_error::kSocketError, "Connection reset by peer"},
    {WSAEINVAL, platform::socket_error::kSocketError, "Invalid argument"},
    {WSAEMFILE, platform::socket_error::kSocketError, "Too many open files"},
    {WSAEPROTONOSUPPORT, platform::socket_error::kSocketError, "Protocol not supported"},
    {WSAESOCKTNOSUPPORT, platform::socket_error::kSocketError, "Socket type not supported"},
    {WSAENOTSOCK, platform::socket_error::kSocketError, "Socket operation on non-socket"},
    {WSAEWOULDBLOCK, platform::socket_error::kSocketError, "Resource temporarily unavailable"},
    {WSAEINTR, platform::socket_error::kSocketError, "Interrupted system call"},
    {WSANOTINITIALISED, platform::socket_error::kSocketError, "Winsock is not initialised"},
};

}  // namespace

base::RuntimeError SocketError(const std::string& what, int code) {
  for (const Condition& condition : kConditions) {
    if (condition.code == code) {
      return base::RuntimeError(condition.number, what + ": " + condition.text);
    }
  }
  return base::RuntimeError(platform::socket_error::kSocketError,
                            what + ": Winsock error " + std::to_string(code));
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
