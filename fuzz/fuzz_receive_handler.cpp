// Arbitrary datagrams reaching the network plug-in's socket: only polls are answered, each
// with exactly one acknowledgement or poll reply, and nothing else happens.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "netout/frm_main.h"
#include "netout/net_module.h"
#include "netout/poll_responder.h"
#include "platform/platform.h"

namespace dmx::fuzz {
namespace {

class DatagramSocket final : public platform::UdpSocket {
 public:
  void SetRemoteHost(const std::string& host) override { remoteHost_ = host; }
  std::string RemoteHost() const override { return remoteHost_; }
  std::int32_t State() const override { return kClosed; }
  void Open() override { std::abort(); }
  void Close() override {}
  void Send(std::span<const std::uint8_t>) override { std::abort(); }  // only answers here
  // Copies what fits and returns that count; the rest of a longer datagram is dropped.
  std::size_t ReadDatagram(std::span<std::uint8_t> buffer) override {
    ++reads;
    std::size_t count = std::min(buffer.size(), pending.size());
    std::memcpy(buffer.data(), pending.data(), count);
    return count;
  }
  void SendToSender(std::span<const std::uint8_t> datagram) override {
    replies.emplace_back(datagram.begin(), datagram.end());
  }

  std::span<const std::uint8_t> pending;
  std::vector<std::vector<std::uint8_t>> replies;
  int reads = 0;

 private:
  std::string remoteHost_ = "127.0.0.1";
};

// Only the socket is ever asked for.
class SocketOnlyPlatform final : public platform::Platform {
 public:
  platform::SettingsStore& Settings() override { std::abort(); }
  platform::UiService& Ui() override { std::abort(); }
  base::NumberFormat UserNumberFormat() override { return {}; }
  std::unique_ptr<platform::UdpSocket> CreateUdpSocket(
      const platform::UdpSocketSettings&, platform::UdpSocket::ReceiveHandler) override {
    auto made = std::make_unique<DatagramSocket>();
    socket = made.get();
    return made;
  }
  std::unique_ptr<platform::PeriodicTimer> CreateTimer(std::uint32_t,
                                                       std::function<void()>) override {
    std::abort();
  }
  platform::LibraryLoader& Libraries() override { std::abort(); }
  platform::DeviceDrivers& Drivers() override { std::abort(); }
  platform::Clock& Time() override { std::abort(); }
  platform::ModuleFiles& Files() override { std::abort(); }
  void Trace(const std::string&) override {}

  DatagramSocket* socket = nullptr;
};

bool Equals(const std::vector<std::uint8_t>& sent, std::span<const std::uint8_t> expected) {
  // The size test comes first because std::equal would otherwise read past the end of a shorter
  // `expected`.
  return sent.size() == expected.size() && std::equal(sent.begin(), sent.end(), expected.begin());
}

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  static SocketOnlyPlatform platform;
  static netout::NetModule module(platform);
  if (size > 65507) return -1;  // no UDP datagram is longer
  netout::frmMain& form = module.FrmMain();
  DatagramSocket& socket = *platform.socket;
  socket.pending = std::span(data, size);
  socket.replies.clear();

  form.wskDMX_DataArrival(static_cast<std::int32_t>(size));

  const bool poll = size >= 4 && std::memcmp(data, "ESPP", 4) == 0;
  if (!poll) {
    if (!socket.replies.empty()) std::abort();
    return 0;
  }
  if (socket.replies.size() != 1) std::abort();
  const bool acknowledge = size < 5 || data[4] == 0;
  if (acknowledge ? !Equals(socket.replies[0], netout::kAcknowledgement)
                  : !Equals(socket.replies[0], netout::kPollReply)) {
    std::abort();
  }
  if (socket.replies[0].size() != (acknowledge ? 6u : 28u)) std::abort();
  return 0;
}

}  // namespace
}  // namespace dmx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return dmx::fuzz::TestOneInput(data, size);
}
