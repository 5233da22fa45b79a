// Socket addresses as the datagram sockets of both systems use them: the receiver's address,
// resolved from the host text the socket keeps, the local address a socket binds to, and the
// port of either. Built on the sockets interface Linux and Windows share.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sockets/socket_calls.h"

namespace dmx::sockets {

// The system's address family of a socket of `family`.
int AddressFamily(Family family);

// How a system words its resolver's answers: the text of a status, the runtime error number of
// a lookup that failed with it, and the status that says "try again".
struct ResolverWords {
  std::string (*text)(int status);
  std::int32_t (*number)(int status);
  int tryAgain;
};

// The address of `host`, port `port`, for a socket of `family`. An IPv4 address is preferred,
// as receivers commonly listen on IPv4; on a dual-stack socket it becomes the IPv4-mapped IPv6
// address.
// Raises runtime error 11001 "Host not found: 'HOST' (REASON)" for an empty host, a host with
// blanks or control characters (which resolvers may accept in part) or one that does not
// resolve (numbered by `words`), and 10047 for a host with only IPv6 addresses on a socket
// without IPv6. May wait as long as the system's resolver does.
Endpoint ResolveRemoteAddress(const std::string& host, std::uint16_t port, Family family,
                              const ResolverWords& words);

// The same for a host that is a dotted or IPv6 address, which needs no resolver and so is
// answered at once; nothing for a name.
std::optional<Endpoint> LiteralRemoteAddress(const std::string& host, std::uint16_t port,
                                             Family family);

// What a send raises while the lookup of `host` has not answered: the resolver's "try again",
// as a failed lookup with that status raises it.
base::RuntimeError LookupNotAnsweredYet(const std::string& host, const ResolverWords& words);

// Every local address of a socket of `family`, at `port`.
Endpoint WildcardAddress(Family family, std::uint16_t port);

// The endpoint as the system's socket calls take it, and back.
const sockaddr* AddressOf(const Endpoint& endpoint);
sockaddr* AddressOf(Endpoint& endpoint);

// The port of an IPv4 or IPv6 address, in host order.
std::uint16_t PortOf(const Endpoint& endpoint);

}  // namespace dmx::sockets
