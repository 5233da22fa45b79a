#include "platform/posix/posix_udp_socket.h"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <glib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/quoted_name.h"
#include "base/runtime_error.h"
#include "platform/posix_system/worker_thread.h"
#include "platform/sockets/remote_address.h"

namespace dmx::posix {
namespace {

struct Condition {
  int code;
  std::int32_t number;
};

// The socket control's numbers for the system's errors; any other is 40017.
constexpr Condition kConditions[] = {
    {EACCES, platform::socket_error::kAccessDenied},
    {EPERM, platform::socket_error::kAccessDenied},
    {EMSGSIZE, platform::socket_error::kMessageTooLong},
    {EAFNOSUPPORT, platform::socket_error::kAddressFamily},
    {EADDRINUSE, platform::socket_error::kAddressInUse},
    {EADDRNOTAVAIL, platform::socket_error::kAddressNotAvailable},
    {ENETUNREACH, platform::socket_error::kNetworkUnreachable},
    {ENOBUFS, platform::socket_error::kNoBuffers},
    {ENOMEM, platform::socket_error::kNoBuffers},
    {EHOSTUNREACH, platform::socket_error::kHostUnreachable},
};

// Resolver status codes are not errno values, so they need gai_strerror and not strerror.
std::string ResolverText(int status) {
  return gai_strerror(status);
}

// Every failed lookup is "host not found", whatever the resolver said.
std::int32_t ResolverNumber(int) {
  return platform::socket_error::kHostNotFound;
}

constexpr sockets::ResolverWords kResolverWords{&ResolverText, &ResolverNumber, EAI_AGAIN};

// A lookup's question and answer, shared by the socket and the worker that answers it, which
// may outlive the socket.
struct LookupState {
  LookupState(const std::string& name, std::uint16_t remotePort, sockets::Family socketFamily,
              std::function<void()> onEnded)
      : host(name), port(remotePort), family(socketFamily), ended(std::move(onEnded)) {}

  // Read by the worker alone.
  const std::string host;
  const std::uint16_t port;
  const sockets::Family family;

  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;  // under the mutex, as the answer
  sockets::LookupAnswer answer;

  // The host's thread alone.
  bool abandoned = false;
  std::function<void()> ended;
};

using SharedLookup = std::shared_ptr<LookupState>;

void Work(void* context) {
  LookupState& state = **static_cast<SharedLookup*>(context);
  sockets::LookupAnswer answer;
  try {
    answer.address =
        sockets::ResolveRemoteAddress(state.host, state.port, state.family, kResolverWords);
  } catch (const base::RuntimeError& error) {
    answer.failure = error;
  } catch (const std::exception& error) {
    answer.failure = base::RuntimeError(platform::socket_error::kSocketError,
                                        std::string("Cannot look up: ") + error.what());
  }
  {
    std::lock_guard lock(state.mutex);
    state.answer = std::move(answer);
    state.done = true;
  }
  state.answered.notify_all();
}

// On the host's thread, after Work.
void Deliver(void* context) {
  auto* shared = static_cast<SharedLookup*>(context);
  if (!(*shared)->abandoned && (*shared)->ended) {
    const std::function<void()> ended = (*shared)->ended;
    try {
      ended();
    } catch (...) {
      // Nobody called: the socket reports what it can at the next send.
    }
  }
  delete shared;
}

class PosixLookup final : public sockets::AddressLookup {
 public:
  explicit PosixLookup(SharedLookup state) : state_(std::move(state)) {}
  ~PosixLookup() override { state_->abandoned = true; }
  PosixLookup(const PosixLookup&) = delete;
  PosixLookup& operator=(const PosixLookup&) = delete;

  bool Wait(std::uint32_t milliseconds) override {
    std::unique_lock lock(state_->mutex);
    return state_->answered.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                     [&] { return state_->done; });
  }

  sockets::LookupAnswer Answer() override {
    std::lock_guard lock(state_->mutex);
    return state_->answer;
  }

 private:
  SharedLookup state_;
};

// The socket calls of Linux over one file descriptor.
class PosixSocketCalls final : public sockets::SocketCalls {
 public:
  ~PosixSocketCalls() override { Close(); }

  void SetReadableHandler(std::function<void()> onReadable) override {
    onReadable_ = std::move(onReadable);
  }

  int Create(sockets::Family& family) override {
    // One dual-stack socket reaches IPv4 and IPv6 receivers; without IPv6 it is IPv4 alone.
    family = sockets::Family::kDualStack;
    fd_ = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Only a system without IPv6 falls back to IPv4; other errors, such as too many open files,
    // are returned as they are.
    if (fd_ < 0 && errno == EAFNOSUPPORT) {
      family = sockets::Family::kIPv4;
      fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
    if (fd_ < 0) return errno;
    family_ = family;
    int on = 1;
    int off = 0;
    // Without this option Linux refuses a send to an IPv4 broadcast address with EACCES.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Set explicitly because a system setting can make new IPv6 sockets refuse IPv4-mapped
    // addresses by default.
    if (family == sockets::Family::kDualStack) {
      setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    return 0;
  }

  int Bind(std::uint16_t localPort) override {
    const sockets::Endpoint local = sockets::WildcardAddress(family_, localPort);
    if (bind(fd_, sockets::AddressOf(local), static_cast<socklen_t>(local.length)) != 0) {
      return errno;
    }
    return 0;
  }

  int Watch() override {
    // The watch holds a bare pointer to this object, so it must be removed before the object goes;
    // the destructor does so through Close.
    watch_ = g_unix_fd_add(fd_, G_IO_IN, &PosixSocketCalls::OnReadable, this);
    return 0;
  }

  void Close() override {
    // The watch goes before the descriptor, so GLib is not left polling a closed or reused number.
    // Both fields are reset, which makes a second Close do nothing.
    if (watch_ != 0) {
      g_source_remove(watch_);
      watch_ = 0;
    }
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

  std::optional<sockets::Endpoint> AddressAtOnce(const std::string& host, std::uint16_t port,
                                                 sockets::Family family) override {
    return sockets::LiteralRemoteAddress(host, port, family);
  }

  std::unique_ptr<sockets::AddressLookup> StartLookup(const std::string& host, std::uint16_t port,
                                                      sockets::Family family,
                                                      std::function<void()> ended) override {
    auto state = std::make_shared<LookupState>(host, port, family, std::move(ended));
    auto* shared = new SharedLookup(state);
    if (!posix_system::RunOnWorkerThread(&Work, &Deliver, shared)) {
      const int code = errno;
      delete shared;
      throw Failure("Cannot look up " + base::QuotedName(host), code);
    }
    return std::make_unique<PosixLookup>(std::move(state));
  }

  base::RuntimeError LookupNotAnswered(const std::string& host) const override {
    return sockets::LookupNotAnsweredYet(host, kResolverWords);
  }

  int SendTo(std::span<const std::uint8_t> datagram, const sockets::Endpoint& to) override {
    const ssize_t sent = sendto(fd_, datagram.data(), datagram.size(), 0, sockets::AddressOf(to),
                                static_cast<socklen_t>(to.length));
    return sent >= 0 ? 0 : errno;
  }

  std::optional<std::int32_t> PendingLength() override {
    std::uint8_t none = 0;
    // MSG_TRUNC returns the datagram's real length and MSG_PEEK leaves it queued: a datagram of
    // 530 bytes gives 530 although nothing is copied. A length of 0 is an empty datagram, not an
    // absent one.
    const ssize_t length = recv(fd_, &none, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (length >= 0) return static_cast<std::int32_t>(length);
    // Nothing pending after all, or an error report queued on the socket: read it away.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      int error = 0;
      socklen_t size = sizeof error;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    }
    return std::nullopt;
  }

  int ReceiveFrom(std::span<std::uint8_t> buffer, std::size_t& count,
                  sockets::Endpoint& from) override {
    // Goes in as the room for the address and comes back as its actual size, which from.length
    // keeps.
    socklen_t fromLength = sizeof from.bytes;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                               sockets::AddressOf(from), &fromLength);
    if (n < 0) return errno;
    from.length = static_cast<int>(fromLength);
    count = static_cast<std::size_t>(n);
    return 0;
  }

  void Discard() override {
    std::uint8_t none = 0;
    // Reading a datagram socket consumes the whole datagram even when no byte is asked for.
    recv(fd_, &none, 0, MSG_DONTWAIT);
  }

  std::uint16_t LocalPort() const override {
    sockets::Endpoint local;
    socklen_t length = sizeof local.bytes;
    // After a bind to port 0 this gives the port the system chose; 0 is returned if the query
    // fails.
    if (getsockname(fd_, sockets::AddressOf(local), &length) != 0) return 0;
    return sockets::PortOf(local);
  }

  base::RuntimeError Failure(const std::string& what, int code) const override {
    std::int32_t number = platform::socket_error::kSocketError;
    for (const Condition& condition : kConditions) {
      if (condition.code == code) number = condition.number;
    }
    return base::RuntimeError(number, what + ": " + std::strerror(code));
  }

  bool Interrupted(int code) const override { return code == EINTR; }

 private:
  static gboolean OnReadable(gint, GIOCondition, gpointer self) {
    auto* calls = static_cast<PosixSocketCalls*>(self);
    // Kept for the comparison below, since Close sets watch_ to 0. The object itself must survive
    // the handler, because watch_ is read again afterwards.
    const guint watch = calls->watch_;
    calls->onReadable_();
    // The handler may have closed the socket, and with it this watch.
    return calls->watch_ == watch ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  std::function<void()> onReadable_;
  int fd_ = -1;
  sockets::Family family_ = sockets::Family::kNone;
  guint watch_ = 0;
};

}  // namespace

PosixUdpSocket::PosixUdpSocket(const platform::UdpSocketSettings& settings,
                               ReceiveHandler onReceive, platform::Clock& clock, Trace trace)
    : DatagramSocket(std::make_unique<PosixSocketCalls>(), settings, std::move(onReceive), clock,
                     std::move(trace)) {}

}  // namespace dmx::posix
