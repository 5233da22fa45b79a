// Where a datagram socket sends: the receiver's address, resolved from the host text the socket
// keeps, with the rules both systems' sockets follow. Built on the sockets interface Linux and
// Windows share.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <string>

namespace dmx::sockets {

struct RemoteAddress {
  sockaddr_storage address{};
  int length = 0;
};

// The address of `host`, port `port`, for a socket of `socketFamily` (AF_INET6 dual-stack, or
// AF_INET where IPv6 is not available). An IPv4 address is preferred, as receivers commonly
// listen on IPv4; on a dual-stack socket it becomes the IPv4-mapped IPv6 address.
// Raises runtime error 11001 "Host not found: 'HOST' (REASON)" for an empty host, a host with
// blanks or control characters (which resolvers may accept in part) or one that does not
// resolve, and 10047 for a host with only IPv6 addresses on a socket without IPv6.
// `resolverText` gives the text of a resolver status, which each system words itself.
RemoteAddress ResolveRemoteAddress(const std::string& host, std::uint16_t port, int socketFamily,
                                   std::string (*resolverText)(int status));

// The port of an IPv4 or IPv6 address, in host order.
std::uint16_t PortOf(const sockaddr_storage& address);

}  // namespace dmx::sockets
