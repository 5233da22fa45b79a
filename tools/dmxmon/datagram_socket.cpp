/*
 * Wraps one UDP descriptor that is either bound for listening or connected to a peer. Both ways of
 * opening it resolve the host and keep the first address that works. Receive waits for a datagram
 * and hands back its bytes with the sender as text, while Send needs the peer that Connected has
 * set. Ownership of the descriptor moves with the object, and the last owner closes it.
 */
#include "tools/dmxmon/datagram_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace dmx::mon {
namespace {

// The largest UDP payload; anything longer cannot arrive.
constexpr std::size_t kLargestDatagram = 65535;

// Brackets are stripped for the resolver and before WithPort adds its own. The length test
// protects front() and back() from an empty string.
std::string Unbracketed(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// `host` must come without brackets, or an IPv6 address would get a second pair. The colon tells
// IPv6 apart: "::1" and 5000 give "[::1]:5000".
std::string WithPort(const std::string& host, std::uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string FormatAddress(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
    // Socket addresses hold the port in network byte order, so it is converted before it is
    // printed.
    const std::uint16_t port = ntohs(a->sin6_port);
    // A sender reaching an IPv6 socket over IPv4 is shown, and can be polled, as the IPv4
    // address it is.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      // The last 4 of the 16 bytes hold the IPv4 address in the mapped form ::ffff:a.b.c.d.
      inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    }
    return WithPort(text, port);
  }
  const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
  inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
  return WithPort(text, ntohs(a->sin_port));
}

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// Lists IPv4 and IPv6 results alike, in the resolver's order, which is the order OpenFirst tries
// them in. The caller must keep the returned pointer while it walks the list.
AddressList Resolve(const std::string& host, std::uint16_t port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const std::string name = Unbracketed(host);
  int status = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    // The status is a resolver code, not an errno value, so gai_strerror supplies the text.
    throw SocketError("cannot resolve '" + host + "': " + gai_strerror(status));
  }
  return AddressList(found, &freeaddrinfo);
}

using Step = int (*)(int, const sockaddr*, socklen_t);

// The first address the step (bind or connect) succeeds for.
int OpenFirst(const AddressList& addresses, Step step, const std::string& what) {
  int lastError = 0;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      // A family without support is no reason to give up while other addresses remain.
      lastError = errno;
      continue;
    }
    // Success hands the open descriptor to the caller, who wraps it in a DatagramSocket at once.
    if (step(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    // Taken before close can replace errno; the final message gives the last failure only.
    lastError = errno;
    close(fd);
  }
  throw SocketError(what + ": " + std::strerror(lastError));
}

}  // namespace

DatagramSocket DatagramSocket::Bound(const std::string& host, std::uint16_t port) {
  AddressList addresses = Resolve(host, port, true);
  return DatagramSocket(
      OpenFirst(addresses, &bind, "cannot bind to " + WithPort(Unbracketed(host), port)));
}

// No datagram goes out here: connect only records the peer, which Send then uses and which limits
// Receive to datagrams from that peer.
DatagramSocket DatagramSocket::Connected(const std::string& host, std::uint16_t port) {
  AddressList addresses = Resolve(host, port, false);
  return DatagramSocket(
      OpenFirst(addresses, &connect, "cannot reach " + WithPort(Unbracketed(host), port)));
}

DatagramSocket::DatagramSocket(DatagramSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DatagramSocket& DatagramSocket::operator=(DatagramSocket&& other) noexcept {
  // Moving an object onto itself must leave the descriptor open.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    // Leaving -1 behind keeps the source's destructor from closing a descriptor it no longer owns.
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
  // Without a connected peer this gives "?", so that a message can still be built.
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  return FormatAddress(address);
}

void DatagramSocket::Send(std::span<const std::uint8_t> datagram) {
  for (;;) {
    // UDP sends a datagram in one piece, so any result of 0 or more is complete; 0 is the normal
    // result for an empty one. A signal only causes another attempt.
    if (send(fd_, datagram.data(), datagram.size(), 0) >= 0) return;
    if (errno != EINTR)
      throw SocketError("cannot send to " + PeerAddress() + ": " + std::strerror(errno));
  }
}

DatagramSocket::Wait DatagramSocket::Receive(int timeoutMs, std::vector<std::uint8_t>& bytes,
                                             std::string& sender) {
  pollfd wait{fd_, POLLIN, 0};
  int ready = poll(&wait, 1, timeoutMs);
  if (ready < 0) {
    // Left to the caller instead of waiting again, since the signal may be a request to stop.
    if (errno == EINTR) return Wait::kInterrupted;
    throw SocketError(std::string("cannot wait for datagrams: ") + std::strerror(errno));
  }
  if (ready == 0) return Wait::kTimeout;

  // Room for the largest datagram, as recvfrom would silently cut off what does not fit.
  bytes.resize(kLargestDatagram);
  sockaddr_storage from{};
  socklen_t fromLength = sizeof from;
  // Must not block: a datagram announced by poll may be gone by now, and the wait would outlast
  // `timeoutMs`.
  ssize_t n = recvfrom(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) {
    // The announced datagram was gone, so the caller sees a timeout, possibly before the full time
    // has passed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Wait::kTimeout;
    if (errno == EINTR) return Wait::kInterrupted;
    // On a connected socket this is how an unreachable peer shows itself.
    throw SocketError(std::strerror(errno));
  }
  // Trims the buffer to what arrived, which may be 0 bytes for an empty datagram.
  bytes.resize(static_cast<std::size_t>(n));
  sender = FormatAddress(from);
  return Wait::kDatagram;
}

}  // namespace dmx::mon
