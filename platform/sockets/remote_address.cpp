#include "platform/sockets/remote_address.h"

#include <cstring>

#if !defined(_WIN32)
#include <netinet/in.h>
#endif

#include "base/runtime_error.h"
#include "platform/udp_socket.h"

namespace dmx::sockets {
namespace {

bool HasBlankOrControl(const std::string& text) {
  for (char c : text) {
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
    if (first != nullptr) freeaddrinfo(first);
  }
};

}  // namespace

RemoteAddress ResolveRemoteAddress(const std::string& host, std::uint16_t port, int socketFamily,
                                   std::string (*resolverText)(int status)) {
  if (host.empty()) throw HostNotFound(host, "no remote host set");
  if (HasBlankOrControl(host)) throw HostNotFound(host, "blank or control character");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  Answers answers;
  const std::string service = std::to_string(port);
  const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &answers.first);
  if (status != 0) throw HostNotFound(host, resolverText(status));

  const addrinfo* chosen = nullptr;
  for (const addrinfo* a = answers.first; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
    if (a->ai_family == AF_INET6 && chosen == nullptr) chosen = a;
  }
  if (chosen == nullptr) throw HostNotFound(host, "no IPv4 or IPv6 address");

  RemoteAddress remote;
  if (chosen->ai_family == AF_INET && socketFamily == AF_INET6) {
    // An IPv4 receiver through the dual-stack socket: the IPv4-mapped IPv6 address.
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(chosen->ai_addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&remote.address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = v4->sin_port;
    v6->sin6_addr.s6_addr[10] = 0xFF;
    v6->sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&v6->sin6_addr.s6_addr[12], &v4->sin_addr, 4);
    remote.length = sizeof(sockaddr_in6);
  } else if (chosen->ai_family == AF_INET6 && socketFamily == AF_INET) {
    throw RuntimeError(socket_error::kAddressFamily,
                       "Host '" + host + "' has only IPv6 addresses and IPv6 is not available");
  } else {
    std::memcpy(&remote.address, chosen->ai_addr, chosen->ai_addrlen);
    remote.length = static_cast<int>(chosen->ai_addrlen);
  }
  return remote;
}

std::uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace dmx::sockets
