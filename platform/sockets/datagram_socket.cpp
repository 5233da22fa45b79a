/*
 * Keeps the state of a UDP socket above a set of system calls that report error codes, and turns
 * those codes into runtime errors. Sending resolves the remote host on first need and reuses the
 * address. Receiving starts with an announcement: the handler is given the length and may read the
 * datagram during that call, and what it leaves unread is dropped. Reading also records the
 * sender, which a reply needs.
 */
#include "platform/sockets/datagram_socket.h"

#include <exception>
#include <utility>

namespace dmx::sockets {

DatagramSocket::DatagramSocket(std::unique_ptr<SocketCalls> calls,
                               const UdpSocketSettings& settings, ReceiveHandler onReceive,
                               Clock& clock, Trace trace)
    : calls_(std::move(calls)),
      settings_(settings),
      onReceive_(std::move(onReceive)),
      clock_(clock),
      trace_(std::move(trace)),
      remoteHost_(settings.remoteHost) {
  calls_->SetReadableHandler([this] { OnReadable(); });
}

DatagramSocket::~DatagramSocket() {
  Close();
}

void DatagramSocket::SetRemoteHost(const std::string& host) {
  // Setting the same text again keeps the resolved address, and also keeps the pause after a
  // failed lookup.
  if (host != remoteHost_) {
    resolved_ = false;
    resolveFailure_.reset();
  }
  remoteHost_ = host;
}

void DatagramSocket::Open() {
  if (open_) throw RuntimeError(socket_error::kBadState, "The socket is already open");
  Family family = Family::kNone;
  if (const int code = calls_->Create(family); code != 0) {
    throw calls_->Failure("Cannot create the socket", code);
  }
  if (const int code = calls_->Bind(settings_.localPort); code != 0) {
    // The code is already held, so closing first cannot change the error reported. open_ is still
    // false here, which lets Open be tried again.
    calls_->Close();
    throw calls_->Failure(
        "Cannot bind the socket to local port " + std::to_string(settings_.localPort), code);
  }
  if (const int code = calls_->Watch(); code != 0) {
    calls_->Close();
    throw calls_->Failure("Cannot watch the socket", code);
  }
  // A resolved address has the form of one family, so it survives reopening only if the new socket
  // is of the same family.
  if (family != family_) {
    resolved_ = false;
    resolveFailure_.reset();
  }
  family_ = family;
  open_ = true;
  ++opens_;
  pending_ = false;
  haveSender_ = false;
}

void DatagramSocket::Close() {
  calls_->Close();
  open_ = false;
  pending_ = false;
  haveSender_ = false;
}

std::uint16_t DatagramSocket::LocalPort() const {
  return open_ ? calls_->LocalPort() : 0;
}

void DatagramSocket::Resolve() {
  // With a frequency of 1000 and a failure at counter 5000, calls up to 5999 throw the kept error
  // again, and at 6000 the resolver is asked anew.
  if (resolveFailure_ && clock_.Counter() - resolveFailedAt_ < clock_.Frequency()) {
    throw *resolveFailure_;
  }
  try {
    remote_ = calls_->Resolve(remoteHost_, settings_.remotePort, family_);
  } catch (const RuntimeError& error) {
    // Timed from the answer, so a lookup that waited out its time-out still spares the next.
    resolveFailure_ = error;
    resolveFailedAt_ = clock_.Counter();
    throw;
  }
  resolveFailure_.reset();
  resolved_ = true;
}

void DatagramSocket::SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to) {
  // Only an interrupted call is repeated; any other error code ends the loop with an exception.
  for (;;) {
    const int code = calls_->SendTo(datagram, to);
    if (code == 0) return;
    if (!calls_->Interrupted(code)) {
      throw calls_->Failure("Cannot send to '" + remoteHost_ + "'", code);
    }
  }
}

void DatagramSocket::Send(std::span<const std::uint8_t> datagram) {
  if (!open_) {
    throw RuntimeError(socket_error::kBadState,
                       "The socket is closed: cannot send to '" + remoteHost_ + "'");
  }
  if (!resolved_) Resolve();
  SendTo(datagram, remote_);
}

std::size_t DatagramSocket::ReadDatagram(std::span<std::uint8_t> buffer) {
  if (!open_ || !pending_) return 0;
  std::size_t count = 0;
  Endpoint from;
  const int code = calls_->ReceiveFrom(buffer, count, from);
  // Cleared before the error check, so that after a failed read OnReadable does not discard a
  // further datagram, and a second read in the same announcement returns 0.
  pending_ = false;
  if (code != 0) throw calls_->Failure("Cannot receive", code);
  sender_ = from;
  haveSender_ = true;
  // The result never exceeds the buffer: for a count of 1500 and a buffer of 512 it is 512.
  return count < buffer.size() ? count : buffer.size();
}

void DatagramSocket::SendToSender(std::span<const std::uint8_t> datagram) {
  if (!open_ || !haveSender_) {
    throw RuntimeError(socket_error::kBadState, "No datagram has been received to answer");
  }
  SendTo(datagram, sender_);
}

// One datagram per announcement, so a flood of datagrams cannot starve the rest of the loop.
void DatagramSocket::OnReadable() {
  if (!open_) return;
  // If the handler closes and reopens the socket, opens_ goes from, say, 1 to 2. The comparison
  // below then fails, and no datagram of the new socket is discarded.
  const std::uint64_t opened = opens_;
  const std::optional<std::int32_t> length = calls_->PendingLength();
  if (!length) return;
  pending_ = true;
  try {
    if (onReceive_) onReceive_(*length);
  } catch (const RuntimeError& error) {
    TraceHandlerFailure("error " + std::to_string(error.Number()) + ": " + error.Text());
  } catch (const std::exception& error) {
    TraceHandlerFailure(error.what());
  } catch (...) {
    TraceHandlerFailure("an exception of unknown type");
  }
  // The handler may have closed the socket, or closed it and opened a new one.
  if (open_ && opens_ == opened && pending_) {
    calls_->Discard();
    pending_ = false;
  }
}

// An announcement has no caller to report to: the failure is traced and the datagram dropped.
void DatagramSocket::TraceHandlerFailure(const std::string& what) const {
  if (trace_) trace_("The socket's receive handler failed: " + what);
}

}  // namespace dmx::sockets
