/*
 * Opens UDP sockets on addresses from the system resolver and moves datagrams over them, raising
 * SocketError when opening, sending or receiving fails. Bound and Connected share one loop that
 * keeps the first descriptor for which bind or connect succeeds; BoundToAll fills in the IPv6
 * wildcard address itself. Send relies on the peer fixed by connect, while SendTo resolves a
 * numeric target for each datagram in the socket's own family. Receive waits with poll, then reads
 * without blocking. One object owns each descriptor, and -1 marks an object that has been moved
 * from.
 */
#include "tools/common/datagram_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace dmx::mon {
namespace {

// The largest UDP payload; anything longer cannot arrive.
constexpr std::size_t kLargestDatagram = 65535;

// getaddrinfo takes no brackets, so "[::1]" has to become "::1". The size is tested first because
// front() and back() are undefined on an empty string.
std::string Unbracketed(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// The family must be AF_INET6 or AF_INET: whatever is not IPv6 is read as an IPv4 address.
Endpoint ToEndpoint(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
    // A sender reaching an IPv6 socket over IPv4 is shown, and can be polled, as the IPv4
    // address it is.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      // A mapped address has the form ::ffff:a.b.c.d, so the IPv4 part is the last 4 of its 16
      // bytes, from index 12.
      inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    }
    return {text, ntohs(a->sin6_port)};
  }
  const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
  inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
  return {text, ntohs(a->sin_port)};
}

std::string WithPort(const std::string& host, std::uint16_t port) {
  return Endpoint{host, port}.Text();
}

std::string FormatAddress(const sockaddr_storage& address) {
  return ToEndpoint(address).Text();
}

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// The returned pointer owns the whole list and frees it with freeaddrinfo, so no entry may be used
// after it is gone. The datagram hint keeps the resolver from listing an address once per socket
// type. `flags` and `family` let SendTo narrow the lookup.
AddressList Resolve(const std::string& host, std::uint16_t port, bool passive, int flags = 0,
                    int family = AF_UNSPEC) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0) | flags;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const std::string name = Unbracketed(host);
  int status = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    // getaddrinfo returns codes of its own, which strerror does not know. The message shows the
    // host as the caller wrote it, brackets included.
    throw SocketError("cannot resolve '" + host + "': " + gai_strerror(status));
  }
  return AddressList(found, &freeaddrinfo);
}

using Step = int (*)(int, const sockaddr*, socklen_t);

// The first address the step (bind or connect) succeeds for.
int OpenFirst(const AddressList& addresses, Step step, const std::string& what) {
  int lastError = 0;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    // A family the system does not support fails here, and the loop goes on to the next address.
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    // From here the caller owns the descriptor; those of failed attempts are closed below.
    if (step(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    // Saved before close, which may overwrite errno. If no address works, the reason reported is
    // that of the last one tried.
    lastError = errno;
    close(fd);
  }
  throw SocketError(what + ": " + std::strerror(lastError));
}

}  // namespace

std::string Endpoint::Text() const {
  // Of the numeric forms only IPv6 contains a colon. "::1" with port 5000 gives "[::1]:5000";
  // without brackets the port would read as one more group of the address.
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::vector<std::string> ResolveAddresses(const std::string& host) {
  // Port 0 is a filler: only the address part of each result is used.
  AddressList addresses = Resolve(host, 0, false);
  std::vector<std::string> found;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, a->ai_addrlen);
    std::string text = ToEndpoint(address).address;
    // Compared as text, so a mapped address and its plain IPv4 form count as one. The resolver's
    // order is kept.
    if (std::find(found.begin(), found.end(), text) == found.end()) found.push_back(text);
  }
  return found;
}

DatagramSocket DatagramSocket::Bound(const std::string& host, std::uint16_t port) {
  AddressList addresses = Resolve(host, port, true);
  return DatagramSocket(
      OpenFirst(addresses, &bind, "cannot bind to " + WithPort(Unbracketed(host), port)));
}

// Connecting a UDP socket sends nothing, so success does not show that the peer is there. It fixes
// the destination for Send and makes the system drop datagrams from other senders.
DatagramSocket DatagramSocket::Connected(const std::string& host, std::uint16_t port) {
  AddressList addresses = Resolve(host, port, false);
  return DatagramSocket(
      OpenFirst(addresses, &connect, "cannot reach " + WithPort(Unbracketed(host), port)));
}

DatagramSocket DatagramSocket::BoundToAll(std::uint16_t port) {
  int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Bound("0.0.0.0", port);
  // Explicitly both families, whatever the system's default for IPv6 sockets is.
  int off = 0;
  // Has to come before bind, since the option cannot be changed on a bound socket.
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  any.sin6_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    // close may change errno, so the reason for the failed bind is kept first.
    const int error = errno;
    close(fd);
    throw SocketError("cannot bind to " + WithPort("::", port) + ": " + std::strerror(error));
  }
  return DatagramSocket(fd);
}

DatagramSocket::DatagramSocket(DatagramSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DatagramSocket& DatagramSocket::operator=(DatagramSocket&& other) noexcept {
  // Without this test, moving an object onto itself would close its descriptor and then go on
  // holding the closed number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    // The source is left with -1, so its destructor closes nothing and the descriptor is closed
    // once.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DatagramSocket::~DatagramSocket() {
  if (fd_ >= 0) close(fd_);
}

std::string DatagramSocket::LocalAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  return FormatAddress(address);
}

std::string DatagramSocket::PeerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // An unconnected socket has no peer, so it gives "?" here rather than an exception.
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  return FormatAddress(address);
}

void DatagramSocket::SetReceiveBuffer(int bytes) {
  // The size is a request that the system may cap; the outcome is not reported to the caller.
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void DatagramSocket::Send(std::span<const std::uint8_t> datagram) {
  for (;;) {
    // A datagram is sent whole or not at all, so there is no remainder to send. Only an
    // interruption by a signal is tried again.
    if (send(fd_, datagram.data(), datagram.size(), 0) >= 0) return;
    if (errno != EINTR)
      throw SocketError("cannot send to " + PeerAddress() + ": " + std::strerror(errno));
  }
}

void DatagramSocket::SendTo(const Endpoint& to, std::span<const std::uint8_t> datagram) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  // The family of the socket decides in which form the target address must be given to sendto.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
  // An IPv6 socket reaches an IPv4 address through its mapped form.
  const bool v6 = local.ss_family == AF_INET6;
  // AI_NUMERICHOST rules out a name lookup, so a host name raises SocketError instead of waiting
  // for a name server. The same happens to an IPv6 target on an IPv4 socket, as the family is
  // fixed.
  AddressList address =
      Resolve(to.address, to.port, false, AI_NUMERICHOST | (v6 ? AI_V4MAPPED : 0), local.ss_family);
  for (;;) {
    if (sendto(fd_, datagram.data(), datagram.size(), 0, address->ai_addr, address->ai_addrlen) >=
        0) {
      return;
    }
    if (errno != EINTR) {
      throw SocketError("cannot send to " + to.Text() + ": " + std::strerror(errno));
    }
  }
}

DatagramSocket::Wait DatagramSocket::Receive(int timeoutMs, std::vector<std::uint8_t>& bytes,
                                             std::string& sender) {
  Endpoint from;
  const Wait result = Receive(timeoutMs, bytes, from);
  // On a timeout or an interruption the caller's `sender` keeps its former text.
  if (result == Wait::kDatagram) sender = from.Text();
  return result;
}

DatagramSocket::Wait DatagramSocket::Receive(int timeoutMs, std::vector<std::uint8_t>& bytes,
                                             Endpoint& sender) {
  pollfd wait{fd_, POLLIN, 0};
  int ready = poll(&wait, 1, timeoutMs);
  if (ready < 0) {
    // poll is not resumed after a signal handler has run, so the caller gets a chance to look at a
    // stop flag before waiting again.
    if (errno == EINTR) return Wait::kInterrupted;
    throw SocketError(std::string("cannot wait for datagrams: ") + std::strerror(errno));
  }
  if (ready == 0) return Wait::kTimeout;

  // Grown to full size for each read and cut to the received length below, so `bytes` has meaning
  // only with kDatagram.
  bytes.resize(kLargestDatagram);
  sockaddr_storage from{};
  socklen_t fromLength = sizeof from;
  // poll can report a datagram that the system then discards, for instance for a bad checksum. A
  // blocking read would then wait beyond the timeout.
  ssize_t n = recvfrom(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) {
    // Counts as a timeout although the full time may not have passed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Wait::kTimeout;
    if (errno == EINTR) return Wait::kInterrupted;
    // On a connected socket this is how an unreachable peer shows itself.
    throw SocketError(std::strerror(errno));
  }
  // `n` may be 0: an empty UDP datagram is valid and is returned as kDatagram with no bytes.
  bytes.resize(static_cast<std::size_t>(n));
  sender = ToEndpoint(from);
  return Wait::kDatagram;
}

}  // namespace dmx::mon
