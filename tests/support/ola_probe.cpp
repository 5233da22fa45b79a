#include "tests/support/ola_probe.h"

#include <chrono>
#include <thread>

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/Logging.h>
#include <ola/client/ClientArgs.h>
#include <ola/client/ClientTypes.h>
#include <ola/network/IPV4Address.h>
#include <ola/network/SocketAddress.h>

namespace dmx::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAnswerMs = 5000;

Universe ToUniverse(const ola::DmxBuffer& buffer) {
  Universe levels{};
  for (unsigned int i = 0; i < buffer.Size() && i < levels.size(); ++i) levels[i] = buffer.Get(i);
  return levels;
}

void KeepError(std::optional<std::string>* out, const ola::client::Result& result) {
  *out = result.Error();
}

struct Fetched {
  bool arrived = false;
  std::optional<Universe> levels;
};

void KeepLevels(Fetched* out, const ola::client::Result& result, const ola::client::DMXMetadata&,
                const ola::DmxBuffer& buffer) {
  out->arrived = true;
  if (result.Success() && buffer.Size() > 0) out->levels = ToUniverse(buffer);
}

}  // namespace

OlaProbe::OlaProbe(std::uint16_t port) {
  ola::InitLogging(ola::OLA_LOG_WARN, ola::OLA_LOG_STDERR);
  socket_.reset(ola::network::TCPSocket::Connect(
      ola::network::IPV4SocketAddress(ola::network::IPV4Address::Loopback(), port)));
  if (!socket_) return;
  auto client = std::make_unique<ola::client::OlaClient>(socket_.get());
  if (!client->Setup()) return;
  client->SetDMXCallback(ola::NewCallback(this, &OlaProbe::Changed));
  server_.AddReadDescriptor(socket_.get());
  client_ = std::move(client);
}

OlaProbe::~OlaProbe() {
  if (socket_) server_.RemoveReadDescriptor(socket_.get());
  client_.reset();
}

void OlaProbe::Changed(const ola::client::DMXMetadata&, const ola::DmxBuffer& buffer) {
  changes_.push_back(ToUniverse(buffer));
}

bool OlaProbe::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    server_.RunOnce(ola::TimeInterval(0, 10000));
  }
  return true;
}

std::string OlaProbe::Wait(const std::function<void(ola::client::SetCallback*)>& request) {
  if (!client_) return "not connected to olad";
  std::optional<std::string> error;
  request(ola::NewSingleCallback(&KeepError, &error));
  if (!RunUntil([&] { return error.has_value(); }, kAnswerMs)) return "olad did not answer";
  return *error;
}

std::string OlaProbe::PatchDummy(std::uint32_t universe) {
  return Wait([&](ola::client::SetCallback* done) {
    client_->Patch(1, 0, ola::client::OUTPUT_PORT, ola::client::PATCH, universe, done);
  });
}

std::string OlaProbe::Follow(std::uint32_t universe) {
  return Wait([&](ola::client::SetCallback* done) {
    client_->RegisterUniverse(universe, ola::client::REGISTER, done);
  });
}

std::optional<Universe> OlaProbe::Fetch(std::uint32_t universe) {
  if (!client_) return std::nullopt;
  Fetched answer;
  client_->FetchDMX(universe, ola::NewSingleCallback(&KeepLevels, &answer));
  RunUntil([&] { return answer.arrived; }, kAnswerMs);
  return answer.levels;
}

bool OlaProbe::WaitForLevels(std::uint32_t universe, const Universe& expected, int timeoutMs,
                             std::optional<Universe>& last) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    last = Fetch(universe);
    if (last == expected) return true;
    if (Clock::now() >= deadline) return false;
    RunUntil([] { return false; }, 20);
  }
}

std::string Describe(const Universe& levels) {
  std::string text;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] == 0) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(i + 1) + '=' + std::to_string(levels[i]);
  }
  return text.empty() ? "(all zero)" : text;
}

}  // namespace dmx::test
