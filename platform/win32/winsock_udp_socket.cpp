#include "platform/win32/winsock_udp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/quoted_name.h"
#include "base/runtime_error.h"
#include "platform/sockets/remote_address.h"
#include "platform/win32/module_threads.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/winsock_error.h"

namespace dmx::win32 {
namespace {

constexpr std::size_t kLargestDatagram = 65536;

// A datagram sent to a port nobody listens on makes the system report "connection reset" at the
// next receive of an unconnected socket; Linux does not, and the plug-in sends to receivers that
// come and go. Systems that do not know the request simply keep the default.
void IgnoreUnreachablePorts(SOCKET socket) {
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
           nullptr);
}

// Room for the polls that come while the host's thread is busy elsewhere for a while. The
// system's default holds a few hundred small datagrams at most under Wine, whose sockets are
// Linux's (which count each datagram's whole buffer): 25 ms at 10,000 polls a second.
constexpr int kReceiveBufferBytes = 1 << 20;

// A try again is the socket control's own error; any other failed lookup is "host not found".
std::int32_t ResolverNumber(int status) {
  return status == WSATRY_AGAIN ? platform::socket_error::kTryAgain
                                : platform::socket_error::kHostNotFound;
}

constexpr sockets::ResolverWords kResolverWords{&ResolverErrorText, &ResolverNumber, WSATRY_AGAIN};

// A lookup's question and answer, shared by the socket and the worker that answers it, which
// may outlive the socket and the plug-in's last use by the host.
struct LookupState {
  // Read by the worker alone.
  std::string host;
  std::uint16_t port = 0;
  sockets::Family family = sockets::Family::kNone;
  HWND window = nullptr;  // told when the answer is there
  UINT message = 0;
  HMODULE module = nullptr;  // the worker's reference on this plug-in

  HANDLE answered = nullptr;  // set once the answer is written
  sockets::LookupAnswer answer;
  LONG references = 2;  // the worker's and the socket's
};

void Release(LookupState* state) {
  if (InterlockedDecrement(&state->references) != 0) return;
  CloseHandle(state->answered);
  delete state;
}

// The worker holds a reference on the plug-in, so the host's unloading leaves its code in place
// until the worker lets go of it on its way out: FreeLibraryAndExitThread returns nowhere.
DWORD WINAPI Work(void* parameter) {
  auto* state = static_cast<LookupState*>(parameter);
  try {
    state->answer.address =
        sockets::ResolveRemoteAddress(state->host, state->port, state->family, kResolverWords);
  } catch (const base::RuntimeError& error) {
    state->answer.failure = error;
  } catch (const std::exception& error) {
    state->answer.failure = base::RuntimeError(platform::socket_error::kSocketError,
                                               std::string("Cannot look up: ") + error.what());
  }
  SetEvent(state->answered);
  PostMessageW(state->window, state->message, 0, 0);
  HMODULE module = state->module;
  Release(state);
  FreeLibraryAndExitThread(module, 0);
}

class WinsockLookup final : public sockets::AddressLookup {
 public:
  WinsockLookup(LookupState* state, std::function<void()> ended, WinsockLookup*& live)
      : state_(state), ended_(std::move(ended)), live_(live) {
    live_ = this;
  }
  ~WinsockLookup() override {
    if (live_ == this) live_ = nullptr;
    Release(state_);
  }
  WinsockLookup(const WinsockLookup&) = delete;
  WinsockLookup& operator=(const WinsockLookup&) = delete;

  bool Wait(std::uint32_t milliseconds) override {
    return WaitForSingleObject(state_->answered, milliseconds) == WAIT_OBJECT_0;
  }

  sockets::LookupAnswer Answer() override { return state_->answer; }

  // On the host's thread, at the worker's message: the lookup's end, told once.
  void Ended() {
    if (told_ || !Wait(0)) return;
    told_ = true;
    const std::function<void()> ended = ended_;  // the call may destroy this lookup
    if (ended) ended();
  }

 private:
  LookupState* state_;
  std::function<void()> ended_;
  WinsockLookup*& live_;
  bool told_ = false;
};

// The socket calls of Windows over one Winsock socket, announced to a window's message.
class WinsockSocketCalls final : public sockets::SocketCalls {
 public:
  explicit WinsockSocketCalls(MessageWindow& window)
      : window_(window),
        message_(window.AddMessage(
            [this](WPARAM wParam, LPARAM lParam) { OnNotification(wParam, lParam); })),
        lookupMessage_(window.AddMessage([this](WPARAM, LPARAM) {
          if (live_ != nullptr) live_->Ended();
        })) {}

  ~WinsockSocketCalls() override {
    Close();
    window_.RemoveMessage(message_);
    window_.RemoveMessage(lookupMessage_);
  }

  WinsockSocketCalls(const WinsockSocketCalls&) = delete;
  WinsockSocketCalls& operator=(const WinsockSocketCalls&) = delete;

  void SetReadableHandler(std::function<void()> onReadable) override {
    onReadable_ = std::move(onReadable);
  }

  int Create(sockets::Family& family) override {
    // One dual-stack socket reaches IPv4 and IPv6 receivers; without IPv6 it is IPv4 alone.
    family = sockets::Family::kDualStack;
    socket_ = WSASocketW(AF_INET6, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket_ == INVALID_SOCKET && WSAGetLastError() == WSAEAFNOSUPPORT) {
      family = sockets::Family::kIPv4;
      socket_ =
          WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    }
    if (socket_ == INVALID_SOCKET) return WSAGetLastError();
    family_ = family;
    BOOL on = TRUE;
    DWORD off = 0;
    setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    IgnoreUnreachablePorts(socket_);
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&kReceiveBufferBytes),
               sizeof kReceiveBufferBytes);
    if (family == sockets::Family::kDualStack) {
      setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off),
                 sizeof off);
    }
    return 0;
  }

  int Bind(std::uint16_t localPort) override {
    const sockets::Endpoint local = sockets::WildcardAddress(family_, localPort);
    return bind(socket_, sockets::AddressOf(local), local.length) != 0 ? WSAGetLastError() : 0;
  }

  // Also makes the socket non-blocking.
  int Watch() override {
    return WSAAsyncSelect(socket_, window_.Handle(), message_, FD_READ) != 0 ? WSAGetLastError()
                                                                             : 0;
  }

  void Close() override {
    haveReceived_ = false;
    if (socket_ != INVALID_SOCKET) {
      // closesocket cancels the notifications; one already queued finds the socket gone.
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
  }

  std::optional<sockets::Endpoint> AddressAtOnce(const std::string& host, std::uint16_t port,
                                                 sockets::Family family) override {
    return sockets::LiteralRemoteAddress(host, port, family);
  }

  std::unique_ptr<sockets::AddressLookup> StartLookup(const std::string& host, std::uint16_t port,
                                                      sockets::Family family,
                                                      std::function<void()> ended) override {
    auto* state = new LookupState{host, port, family, window_.Handle(), lookupMessage_};
    state->answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    if (state->answered == nullptr) {
      code = GetLastError();
    } else if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&Work), &state->module)) {
      code = GetLastError();
    } else {
      HANDLE thread = CreateThread(nullptr, 0, &Work, state, 0, nullptr);
      if (thread != nullptr) {
        KeepModuleThread(thread);
        return std::make_unique<WinsockLookup>(state, std::move(ended), live_);
      }
      code = GetLastError();
      FreeLibrary(state->module);
    }
    if (state->answered != nullptr) CloseHandle(state->answered);
    delete state;
    throw SocketError("Cannot look up " + base::QuotedName(host), static_cast<int>(code));
  }

  base::RuntimeError LookupNotAnswered(const std::string& host) const override {
    return sockets::LookupNotAnsweredYet(host, kResolverWords);
  }

  int SendTo(std::span<const std::uint8_t> datagram, const sockets::Endpoint& to) override {
    const int sent =
        sendto(socket_, reinterpret_cast<const char*>(datagram.data()),
               static_cast<int>(datagram.size()), 0, sockets::AddressOf(to), to.length);
    return sent != SOCKET_ERROR ? 0 : WSAGetLastError();
  }

  // Winsock has no peek of the length alone, and each call costs much under Wine: the datagram
  // is received whole here, and read from this copy.
  std::optional<std::int32_t> PendingLength() override {
    if (received_.empty()) received_.resize(kLargestDatagram);
    haveReceived_ = false;
    int fromLength = static_cast<int>(sizeof sender_.bytes);
    const int length = recvfrom(socket_, received_.data(), static_cast<int>(received_.size()), 0,
                                sockets::AddressOf(sender_), &fromLength);
    // Nothing pending after all, or an error report of an earlier send: it is consumed.
    if (length == SOCKET_ERROR) return std::nullopt;
    // A second datagram at one announcement: each receive would have the system announce what
    // is left, a message (and a receive that finds nothing) for every datagram read here, so
    // the announcements rest until the round is over.
    if (++receivedInRound_ == 2 && quietSocket_ == INVALID_SOCKET &&
        WSAAsyncSelect(socket_, window_.Handle(), message_, 0) == 0) {
      quietSocket_ = socket_;
    }
    sender_.length = fromLength;
    receivedLength_ = static_cast<std::size_t>(length);
    haveReceived_ = true;
    return static_cast<std::int32_t>(length);
  }

  // A buffer shorter than the datagram gets its first bytes; the rest is dropped, as on Linux.
  int ReceiveFrom(std::span<std::uint8_t> buffer, std::size_t& count,
                  sockets::Endpoint& from) override {
    if (!haveReceived_) return WSAEWOULDBLOCK;
    count = std::min(buffer.size(), receivedLength_);
    if (count > 0) std::memcpy(buffer.data(), received_.data(), count);
    from = sender_;
    haveReceived_ = false;
    return 0;
  }

  void Discard() override { haveReceived_ = false; }

  std::uint16_t LocalPort() const override {
    sockets::Endpoint local;
    int length = static_cast<int>(sizeof local.bytes);
    if (getsockname(socket_, sockets::AddressOf(local), &length) != 0) return 0;
    return sockets::PortOf(local);
  }

  base::RuntimeError Failure(const std::string& what, int code) const override {
    return SocketError(what, code);
  }

  bool Interrupted(int code) const override { return code == WSAEINTR; }

 private:
  void OnNotification(WPARAM wParam, LPARAM lParam) {
    // A notification queued for a socket closed since (or for an earlier socket) is stale.
    if (socket_ == INVALID_SOCKET || static_cast<SOCKET>(wParam) != socket_) return;
    if (WSAGETSELECTEVENT(lParam) != FD_READ) return;
    // The system posts the next notification when a datagram is still pending after a receive,
    // and when announcing is asked for again while one is.
    receivedInRound_ = 0;
    if (onReadable_) onReadable_();
    // A socket the handler closed or replaced has no announcements to bring back.
    if (quietSocket_ != INVALID_SOCKET) {
      if (quietSocket_ == socket_) WSAAsyncSelect(socket_, window_.Handle(), message_, FD_READ);
      quietSocket_ = INVALID_SOCKET;
    }
  }

  MessageWindow& window_;
  UINT message_;
  UINT lookupMessage_;
  WinsockLookup* live_ = nullptr;  // the socket has one lookup at a time
  std::function<void()> onReadable_;
  SOCKET socket_ = INVALID_SOCKET;
  sockets::Family family_ = sockets::Family::kNone;
  // The datagram received last, with room for the largest, and its sender.
  std::vector<char> received_;
  std::size_t receivedLength_ = 0;
  sockets::Endpoint sender_;
  bool haveReceived_ = false;
  int receivedInRound_ = 0;              // datagrams received at this announcement
  SOCKET quietSocket_ = INVALID_SOCKET;  // announcements rest for the round
};

platform::Clock& PerformanceCounterClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace

void StartWinsock() {
  static const int started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw SocketError("Cannot start Winsock", started);
}

WinsockUdpSocket::WinsockUdpSocket(MessageWindow& window,
                                   const platform::UdpSocketSettings& settings,
                                   ReceiveHandler onReceive, platform::Clock& clock, Trace trace)
    : DatagramSocket(std::make_unique<WinsockSocketCalls>(window), settings, std::move(onReceive),
                     clock, std::move(trace)) {}

WinsockUdpSocket::WinsockUdpSocket(MessageWindow& window,
                                   const platform::UdpSocketSettings& settings,
                                   ReceiveHandler onReceive)
    : WinsockUdpSocket(window, settings, std::move(onReceive), PerformanceCounterClock(), {}) {}

}  // namespace dmx::win32
