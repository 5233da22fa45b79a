/*
 * Turns host text and port into socket addresses stored as plain bytes, and reads the port back
 * out of them. A lookup checks the text, asks the system resolver for both IPv4 and IPv6, picks
 * one answer and shapes it to suit the socket's family. Addresses are copied in and out with
 * memcpy, while the system calls get a pointer to the stored bytes.
 */
#include "platform/sockets/remote_address.h"

#include <cstring>

#if !defined(_WIN32)
#include <netinet/in.h>
#endif

#include "base/runtime_error.h"
#include "platform/udp_socket.h"

namespace dmx::sockets {
namespace {

// PortOf copies a whole sockaddr_storage out of the bytes, and AddressOf casts their address, so
// both the size and the alignment must suffice.
static_assert(sizeof(sockaddr_storage) <= sizeof(Endpoint::bytes));
static_assert(alignof(sockaddr_storage) <= alignof(Endpoint));

bool HasBlankOrControl(const std::string& text) {
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character without this cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
  }
  return false;
}

RuntimeError HostNotFound(const std::string& host, const std::string& reason) {
  return RuntimeError(socket_error::kHostNotFound,
                      "Host not found: '" + host + "' (" + reason + ")");
}

// The resolver's answers, freed however the lookup ends.
struct Answers {
  addrinfo* first = nullptr;
  ~Answers() {
    // The pointer stays null when the lookup was never made or gave no list, and freeaddrinfo must
    // not be called then.
    if (first != nullptr) freeaddrinfo(first);
  }
};

template <typename Address>
Endpoint Stored(const Address& address) {
  Endpoint endpoint;
  std::memcpy(endpoint.bytes.data(), &address, sizeof address);
  endpoint.length = static_cast<int>(sizeof address);
  return endpoint;
}

}  // namespace

int AddressFamily(Family family) {
  return family == Family::kDualStack ? AF_INET6 : AF_INET;
}

Endpoint ResolveRemoteAddress(const std::string& host, std::uint16_t port, Family family,
                              std::string (*resolverText)(int status)) {
  if (host.empty()) throw HostNotFound(host, "no remote host set");
  // This also refuses an embedded zero byte, at which c_str() would otherwise cut the name short
  // for the resolver.
  if (HasBlankOrControl(host)) throw HostNotFound(host, "blank or control character");

  addrinfo hints{};
  // Both families are requested, so a host with only IPv6 addresses can be told apart from one
  // that is not found.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  Answers answers;
  const std::string service = std::to_string(port);
  const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &answers.first);
  if (status != 0) throw HostNotFound(host, resolverText(status));

  const addrinfo* chosen = nullptr;
  // The first IPv4 answer ends the search, and the first IPv6 one is kept as a fallback. A list of
  // IPv6 A, IPv6 B, IPv4 C gives C; without C it gives A.
  for (const addrinfo* a = answers.first; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
    if (a->ai_family == AF_INET6 && chosen == nullptr) chosen = a;
  }
  if (chosen == nullptr) throw HostNotFound(host, "no IPv4 or IPv6 address");

  if (chosen->ai_family == AF_INET && family == Family::kDualStack) {
    // An IPv4 receiver through the dual-stack socket: the IPv4-mapped IPv6 address.
    sockaddr_in v4{};
    std::memcpy(&v4, chosen->ai_addr, sizeof v4);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    // Both fields are in network order, so the port is copied without conversion.
    v6.sin6_port = v4.sin_port;
    v6.sin6_addr.s6_addr[10] = 0xFF;
    v6.sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
    return Stored(v6);
  }
  if (chosen->ai_family == AF_INET6 && family != Family::kDualStack) {
    throw RuntimeError(socket_error::kAddressFamily,
                       "Host '" + host + "' has only IPv6 addresses and IPv6 is not available");
  }
  Endpoint endpoint;
  std::memcpy(endpoint.bytes.data(), chosen->ai_addr, chosen->ai_addrlen);
  endpoint.length = static_cast<int>(chosen->ai_addrlen);
  return endpoint;
}

// Port 0 leaves the choice of a free port to the system when the address is bound.
Endpoint WildcardAddress(Family family, std::uint16_t port) {
  if (family == Family::kDualStack) {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    any.sin6_port = htons(port);
    return Stored(any);
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(port);
  return Stored(any);
}

const sockaddr* AddressOf(const Endpoint& endpoint) {
  return reinterpret_cast<const sockaddr*>(endpoint.bytes.data());
}

// A call that writes an address through this pointer does not update the endpoint's length, which
// the caller must set itself.
sockaddr* AddressOf(Endpoint& endpoint) {
  return reinterpret_cast<sockaddr*>(endpoint.bytes.data());
}

// An endpoint that was never filled in is all zero and gives port 0. Any family other than IPv6 is
// read as IPv4.
std::uint16_t PortOf(const Endpoint& endpoint) {
  sockaddr_storage address{};
  std::memcpy(&address, endpoint.bytes.data(), sizeof address);
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace dmx::sockets
