#include "tools/common/datagram_socket.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace dmx::tools {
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

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

AddressList Resolve(const std::string& host, std::uint16_t port, bool passive, int flags = 0,
                    int family = AF_UNSPEC) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0) | flags;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const std::string name = Unbracketed(host);
  if (const int error = SocketCalls::Start(); error != 0) {
    throw SocketError("cannot resolve '" + host + "': " + SocketCalls::ErrorText(error));
  }
  int status = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    throw SocketError("cannot resolve '" + host + "': " + SocketCalls::ResolverText(status));
  }
  return AddressList(found, &freeaddrinfo);
}

using Step = int (SocketCalls::*)(const sockaddr*, std::size_t);

// A socket of the first address the step (bind or connect) succeeds for.
SocketCalls OpenFirst(const AddressList& addresses, Step step, const std::string& what) {
  int lastError = 0;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    SocketCalls calls;
    if (int error = calls.Open(a->ai_family); error != 0) {
      lastError = error;
      continue;
    }
    if (int error = (calls.*step)(a->ai_addr, a->ai_addrlen); error != 0) {
      lastError = error;
      continue;
    }
    return calls;
  }
  throw SocketError(what + ": " + SocketCalls::ErrorText(lastError));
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
  return DatagramSocket(OpenFirst(addresses, &SocketCalls::Bind,
                                  "cannot bind to " + WithPort(Unbracketed(host), port)));
}

DatagramSocket DatagramSocket::Connected(const std::string& host, std::uint16_t port) {
  AddressList addresses = Resolve(host, port, false);
  return DatagramSocket(OpenFirst(addresses, &SocketCalls::Connect,
                                  "cannot reach " + WithPort(Unbracketed(host), port)));
}

DatagramSocket DatagramSocket::BoundToAll(std::uint16_t port) {
  SocketCalls calls;
  if (calls.Open(AF_INET6) != 0) return Bound("0.0.0.0", port);
  // Explicitly both families, whatever the system's default for IPv6 sockets is.
  calls.SetOption(IPPROTO_IPV6, IPV6_V6ONLY, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  any.sin6_port = htons(port);
  if (int error = calls.Bind(reinterpret_cast<sockaddr*>(&any), sizeof any); error != 0) {
    throw SocketError("cannot bind to " + WithPort("::", port) + ": " +
                      SocketCalls::ErrorText(error));
  }
  return DatagramSocket(std::move(calls));
}

std::string DatagramSocket::LocalAddress() const {
  sockaddr_storage address{};
  if (calls_.LocalAddress(address) != 0) return "?";
  return ToEndpoint(address).Text();
}

std::string DatagramSocket::PeerAddress() const {
  sockaddr_storage address{};
  if (calls_.PeerAddress(address) != 0) return "?";
  return ToEndpoint(address).Text();
}

void DatagramSocket::SetReceiveBuffer(int bytes) {
  calls_.SetOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

void DatagramSocket::Send(std::span<const std::uint8_t> datagram) {
  for (;;) {
    const int error = calls_.Send(datagram, nullptr, 0);
    if (error == 0) return;
    if (!SocketCalls::Interrupted(error)) {
      throw SocketError("cannot send to " + PeerAddress() + ": " + SocketCalls::ErrorText(error));
    }
  }
}

void DatagramSocket::SendTo(const Endpoint& to, std::span<const std::uint8_t> datagram) {
  sockaddr_storage local{};
  calls_.LocalAddress(local);
  // An IPv6 socket reaches an IPv4 address through its mapped form.
  const bool v6 = local.ss_family == AF_INET6;
  AddressList address =
      Resolve(to.address, to.port, false, AI_NUMERICHOST | (v6 ? AI_V4MAPPED : 0), local.ss_family);
  for (;;) {
    const int error = calls_.Send(datagram, address->ai_addr, address->ai_addrlen);
    if (error == 0) return;
    if (!SocketCalls::Interrupted(error)) {
      throw SocketError("cannot send to " + to.Text() + ": " + SocketCalls::ErrorText(error));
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
  const Waitable arrivals[] = {Arrivals()};
  const int ready = WaitForAny(arrivals, timeoutMs);
  if (ready == kWaitInterrupted) return Wait::kInterrupted;
  if (ready == kWaitTimedOut) return Wait::kTimeout;

  bytes.resize(kLargestDatagram);
  sockaddr_storage from{};
  std::size_t count = 0;
  if (const int error = calls_.Receive(bytes, count, from); error != 0) {
    if (SocketCalls::NothingWaiting(error)) return Wait::kTimeout;
    if (SocketCalls::Interrupted(error)) return Wait::kInterrupted;
    // On a connected socket this is how an unreachable peer shows itself.
    throw SocketError(SocketCalls::ErrorText(error));
  }
  bytes.resize(count);
  sender = ToEndpoint(from);
  return Wait::kDatagram;
}

}  // namespace dmx::tools
