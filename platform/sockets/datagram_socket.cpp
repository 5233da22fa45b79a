#include "platform/sockets/datagram_socket.h"

#include <exception>
#include <utility>

#include "base/quoted_name.h"

namespace dmx::sockets {

DatagramSocket::DatagramSocket(std::unique_ptr<SocketCalls> calls,
                               const platform::UdpSocketSettings& settings,
                               ReceiveHandler onReceive, platform::Clock& clock, Trace trace)
    : calls_(std::move(calls)),
      settings_(settings),
      onReceive_(std::move(onReceive)),
      clock_(clock),
      trace_(std::move(trace)),
      remoteHost_(settings.remoteHost),
      quotedHost_(base::QuotedName(remoteHost_)) {
  calls_->SetReadableHandler([this] { OnReadable(); });
}

DatagramSocket::~DatagramSocket() {
  lookup_.reset();  // its answer must not reach a socket that is gone
  Close();
}

void DatagramSocket::SetRemoteHost(const std::string& host) {
  if (host == remoteHost_) return;
  remoteHost_ = host;
  quotedHost_ = base::QuotedName(remoteHost_);
  ForgetAddress();
  if (open_) BeginResolvingQuietly();
}

void DatagramSocket::Open() {
  if (open_)
    throw base::RuntimeError(platform::socket_error::kBadState, "The socket is already open");
  Family family = Family::kNone;
  if (const int code = calls_->Create(family); code != 0) {
    throw calls_->Failure("Cannot create the socket", code);
  }
  if (const int code = calls_->Bind(settings_.localPort); code != 0) {
    calls_->Close();
    throw calls_->Failure(
        "Cannot bind the socket to local port " + std::to_string(settings_.localPort), code);
  }
  if (const int code = calls_->Watch(); code != 0) {
    calls_->Close();
    throw calls_->Failure("Cannot watch the socket", code);
  }
  if (family != family_) ForgetAddress();
  family_ = family;
  open_ = true;
  ++opens_;
  pending_ = false;
  haveSender_ = false;
  BeginResolvingQuietly();
}

void DatagramSocket::Close() {
  calls_->Close();
  open_ = false;
  pending_ = false;
  haveSender_ = false;
  haveRefused_ = false;
}

std::uint16_t DatagramSocket::LocalPort() const {
  return open_ ? calls_->LocalPort() : 0;
}

std::int64_t DatagramSocket::Counts(std::uint32_t milliseconds) const {
  return clock_.Frequency() * milliseconds / 1000;
}

void DatagramSocket::ForgetAddress() {
  lookup_.reset();
  unusable_.reset();
  resolved_ = false;
  resolveFailure_.reset();
  failures_ = 0;
  haveRefused_ = false;
}

bool DatagramSocket::Resting() const {
  if (!resolveFailure_) return false;
  std::uint32_t pause = kFirstRetryPauseMilliseconds;
  for (int i = 1; i < failures_ && pause < kLongestRetryPauseMilliseconds; ++i) pause *= 2;
  if (pause > kLongestRetryPauseMilliseconds) pause = kLongestRetryPauseMilliseconds;
  return clock_.Counter() - resolveFailedAt_ < Counts(pause);
}

void DatagramSocket::BeginResolving() {
  if (unusable_) throw *unusable_;
  if (resolved_ || lookup_ || Resting()) return;
  std::optional<Endpoint> address;
  try {
    address = calls_->AddressAtOnce(remoteHost_, settings_.remotePort, family_);
  } catch (const base::RuntimeError& error) {
    // No later try can do better with the same text.
    unusable_ = error;
    throw;
  }
  if (address) {
    remote_ = *address;
    resolved_ = true;
    resolveFailure_.reset();
    failures_ = 0;
    return;
  }
  lookup_ =
      calls_->StartLookup(remoteHost_, settings_.remotePort, family_, [this] { OnLookupEnded(); });
  lookupBegan_ = clock_.Counter();
  notAnswered_ = calls_->LookupNotAnswered(remoteHost_);
}

// Where no caller waits for it: what fails here fails again at the next send, which reports it.
void DatagramSocket::BeginResolvingQuietly() {
  try {
    BeginResolving();
  } catch (const base::RuntimeError&) {
  }
}

void DatagramSocket::TakeAnswer() {
  LookupAnswer answer = lookup_->Answer();
  lookup_.reset();
  if (answer.failure) {
    // Timed from the answer, so a lookup that waited out its time-out still spares the next.
    resolveFailure_ = std::move(answer.failure);
    resolveFailedAt_ = clock_.Counter();
    ++failures_;
    haveRefused_ = false;
    return;
  }
  remote_ = answer.address;
  resolved_ = true;
  resolveFailure_.reset();
  failures_ = 0;
}

// On the host's thread, when the lookup has answered and no send has taken the answer yet.
void DatagramSocket::OnLookupEnded() {
  if (!lookup_) return;
  TakeAnswer();
  if (!resolved_ || !open_ || !haveRefused_) return;
  haveRefused_ = false;
  try {
    SendTo(refused_, remote_);
  } catch (const base::RuntimeError& error) {
    if (trace_)
      trace_("Sending the datagram that waited for the receiver's address failed: " + error.Text());
  }
}

void DatagramSocket::SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to) {
  for (;;) {
    const int code = calls_->SendTo(datagram, to);
    if (code == 0) return;
    if (!calls_->Interrupted(code)) {
      throw calls_->Failure("Cannot send to " + quotedHost_, code);
    }
  }
}

void DatagramSocket::Send(std::span<const std::uint8_t> datagram) {
  if (!open_) {
    throw base::RuntimeError(platform::socket_error::kBadState,
                             "The socket is closed: cannot send to " + quotedHost_);
  }
  if (!resolved_) {
    if (!lookup_ && Resting()) throw *resolveFailure_;
    BeginResolving();
  }
  if (!resolved_) {
    const std::int64_t waited = clock_.Counter() - lookupBegan_;
    const std::int64_t left = Counts(kLookupWaitMilliseconds) - waited;
    const auto milliseconds = left > 0
                                  ? static_cast<std::uint32_t>(
                                        (left * 1000 + clock_.Frequency() - 1) / clock_.Frequency())
                                  : 0u;
    if (!lookup_->Wait(milliseconds)) {
      refused_.assign(datagram.begin(), datagram.end());
      haveRefused_ = true;
      throw *notAnswered_;
    }
    TakeAnswer();
    if (!resolved_) throw *resolveFailure_;
  }
  SendTo(datagram, remote_);
}

std::size_t DatagramSocket::ReadDatagram(std::span<std::uint8_t> buffer) {
  if (!open_ || !pending_) return 0;
  std::size_t count = 0;
  Endpoint from;
  const int code = calls_->ReceiveFrom(buffer, count, from);
  pending_ = false;
  if (code != 0) {
    receiveFailed_ = true;
    throw calls_->Failure("Cannot receive", code);
  }
  sender_ = from;
  haveSender_ = true;
  return count < buffer.size() ? count : buffer.size();
}

void DatagramSocket::SendToSender(std::span<const std::uint8_t> datagram) {
  if (!open_ || !haveSender_) {
    throw base::RuntimeError(platform::socket_error::kBadState,
                             "No datagram has been received to answer");
  }
  SendTo(datagram, sender_);
}

// What waits, at most kDatagramsPerAnnouncement datagrams: reading one per announcement leaves
// the rest to the next, which a busy system (Wine's above all) may not bring before the queue
// overflows; reading all could starve the host's other work under a flood.
void DatagramSocket::OnReadable() {
  for (int handled = 0; handled < kDatagramsPerAnnouncement; ++handled) {
    if (!HandleOneDatagram()) return;
  }
}

bool DatagramSocket::HandleOneDatagram() {
  if (!open_) return false;
  const std::uint64_t opened = opens_;
  const std::optional<std::int32_t> length = calls_->PendingLength();
  if (!length) return false;
  pending_ = true;
  receiveFailed_ = false;
  try {
    if (onReceive_) onReceive_(*length);
  } catch (const base::RuntimeError& error) {
    TraceHandlerFailure("error " + std::to_string(error.Number()) + ": " + error.Text());
  } catch (const std::exception& error) {
    TraceHandlerFailure(error.what());
  } catch (...) {
    TraceHandlerFailure("an exception of unknown type");
  }
  // The handler may have closed the socket, or closed it and opened a new one, whose
  // datagrams wait for an announcement of their own.
  if (!open_ || opens_ != opened) return false;
  if (pending_) {
    calls_->Discard();
    pending_ = false;
  }
  // A receive that failed may fail again for what still waits: that is for the next round.
  return !receiveFailed_;
}

// An announcement has no caller to report to: the failure is traced and the datagram dropped.
void DatagramSocket::TraceHandlerFailure(const std::string& what) const {
  if (trace_) trace_("The socket's receive handler failed: " + what);
}

}  // namespace dmx::sockets
