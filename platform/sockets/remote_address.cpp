#include "platform/sockets/remote_address.h"

#include <cstring>

#if !defined(_WIN32)
#include <netinet/in.h>
#endif

#include "base/quoted_name.h"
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

base::RuntimeError HostNotFound(const std::string& host, const std::string& reason,
                                std::int32_t number = platform::socket_error::kHostNotFound) {
  return base::RuntimeError(number,
                            "Host not found: " + base::QuotedName(host) + " (" + reason + ")");
}

// A host text that no resolver should be asked about.
void RefuseUnusable(const std::string& host) {
  if (host.empty()) throw HostNotFound(host, "no remote host set");
  if (HasBlankOrControl(host)) throw HostNotFound(host, "blank or control character");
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

// The chosen address of the resolver's answers, for a socket of `family`.
Endpoint Chosen(const std::string& host, const addrinfo* answers, Family family) {
  const addrinfo* chosen = nullptr;
  for (const addrinfo* a = answers; a != nullptr; a = a->ai_next) {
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
    v6.sin6_port = v4.sin_port;
    v6.sin6_addr.s6_addr[10] = 0xFF;
    v6.sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
    return Stored(v6);
  }
  if (chosen->ai_family == AF_INET6 && family != Family::kDualStack) {
    throw base::RuntimeError(
        platform::socket_error::kAddressFamily,
        "Host " + base::QuotedName(host) + " has only IPv6 addresses and IPv6 is not available");
  }
  Endpoint endpoint;
  std::memcpy(endpoint.bytes.data(), chosen->ai_addr, chosen->ai_addrlen);
  endpoint.length = static_cast<int>(chosen->ai_addrlen);
  return endpoint;
}

// getaddrinfo's status, with the answers in `answers`.
int Lookup(const std::string& host, std::uint16_t port, int flags, Answers& answers) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  const std::string service = std::to_string(port);
  return getaddrinfo(host.c_str(), service.c_str(), &hints, &answers.first);
}

}  // namespace

int AddressFamily(Family family) {
  return family == Family::kDualStack ? AF_INET6 : AF_INET;
}

Endpoint ResolveRemoteAddress(const std::string& host, std::uint16_t port, Family family,
                              const ResolverWords& words) {
  RefuseUnusable(host);
  Answers answers;
  if (const int status = Lookup(host, port, 0, answers); status != 0) {
    throw HostNotFound(host, words.text(status), words.number(status));
  }
  return Chosen(host, answers.first, family);
}

std::optional<Endpoint> LiteralRemoteAddress(const std::string& host, std::uint16_t port,
                                             Family family) {
  RefuseUnusable(host);
  Answers answers;
  if (Lookup(host, port, AI_NUMERICHOST, answers) != 0) return std::nullopt;
  return Chosen(host, answers.first, family);
}

base::RuntimeError LookupNotAnsweredYet(const std::string& host, const ResolverWords& words) {
  return HostNotFound(host, words.text(words.tryAgain), words.number(words.tryAgain));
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
