#include "tools/dmxnode/ola_link.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/ClientArgs.h>
#include <ola/network/IPV4Address.h>
#include <ola/network/SocketAddress.h>

namespace dmx::dmxnode {

class OlaLink::CloseNotice final : public ola::SingleUseCallback0<void> {
 public:
  explicit CloseNotice(OlaLink& link) : link_(link) { link_.closeNotice_ = this; }
  ~CloseNotice() override {
    // Should the lost handler have connected again, the link already points at a newer notice,
    // which must stay registered.
    if (link_.closeNotice_ == this) link_.closeNotice_ = nullptr;
  }

 private:
  void DoRun() override { link_.Closed(); }

  OlaLink& link_;
};

OlaLink::OlaLink(ola::io::SelectServer& server, std::uint16_t port, std::function<void()> lost)
    : server_(server), port_(port), lost_(std::move(lost)) {}

OlaLink::~OlaLink() {
  if (dropTimeout_ != ola::thread::INVALID_TIMEOUT) server_.RemoveTimeout(dropTimeout_);
  if (socket_) server_.RemoveReadDescriptor(socket_.get());
  // The client goes before owed_, which what it still settles must find in place; should it run
  // its close handler meanwhile, that does nothing.
  destroying_ = true;
  client_.reset();
  socket_.reset();
  delete closeNotice_;
  DropRetired();
}

bool OlaLink::Connect() {
  if (client_) return true;
  std::unique_ptr<ola::network::TCPSocket> socket(ola::network::TCPSocket::Connect(
      ola::network::IPV4SocketAddress(ola::network::IPV4Address::Loopback(), port_)));
  if (!socket) return false;
  socket->SetNoDelay();
  auto client = std::make_unique<ola::client::OlaClient>(socket.get());
  // On failure the locals go in reverse order, the client before the socket it uses.
  if (!client->Setup()) return false;
  client->SetCloseHandler(new CloseNotice(*this));
  server_.AddReadDescriptor(socket.get());
  socket_ = std::move(socket);
  client_ = std::move(client);
  return true;
}

void OlaLink::SendDmx(std::uint32_t universe, const tools::Levels& levels, Answer answer) {
  const std::uint64_t id = Owe(std::move(answer));
  ola::DmxBuffer buffer(levels.data(), static_cast<unsigned int>(levels.size()));
  client_->SendDMX(
      universe, buffer,
      ola::client::SendDMXArgs(ola::NewSingleCallback(this, &OlaLink::Settled, generation_, id)));
}

void OlaLink::CheckUniverse(std::uint32_t universe, Answer answer) {
  const std::uint64_t id = Owe(std::move(answer));
  client_->FetchUniverseInfo(
      universe, ola::NewSingleCallback(this, &OlaLink::UniverseSettled, generation_, id));
}

void OlaLink::Closed() {
  if (destroying_) return;
  // Replies still on their way from this connection no longer match and are passed over by
  // Settled.
  ++generation_;
  owed_.clear();
  server_.RemoveReadDescriptor(socket_.get());
  // Called from inside the client's own handling of the socket: both live on until it returns.
  retired_.emplace_back(std::move(client_), std::move(socket_));
  if (dropTimeout_ == ola::thread::INVALID_TIMEOUT) {
    dropTimeout_ =
        server_.RegisterSingleTimeout(0, ola::NewSingleCallback(this, &OlaLink::DropRetired));
  }
  // Comes last, so the handler finds the link unconnected and may call Connect at once.
  lost_();
}

void OlaLink::DropRetired() {
  dropTimeout_ = ola::thread::INVALID_TIMEOUT;
  // Spelled out because a pair destroys its second member first, which would take the socket away
  // under its client.
  for (auto& [client, socket] : retired_) {
    client.reset();
    socket.reset();
  }
  retired_.clear();
}

std::uint64_t OlaLink::Owe(Answer answer) {
  const std::uint64_t id = nextId_++;
  owed_.emplace(id, std::move(answer));
  return id;
}

void OlaLink::Settled(std::uint64_t generation, std::uint64_t id,
                      const ola::client::Result& result) {
  if (generation != generation_) return;
  auto owed = owed_.find(id);
  if (owed == owed_.end()) return;
  // Taken out before the call, since the answer may send again and so change owed_ while it runs.
  Answer answer = std::move(owed->second);
  owed_.erase(owed);
  answer(result.Success() ? std::string() : result.Error());
}

void OlaLink::UniverseSettled(std::uint64_t generation, std::uint64_t id,
                              const ola::client::Result& result, const ola::client::OlaUniverse&) {
  Settled(generation, id, result);
}

}  // namespace dmx::dmxnode
