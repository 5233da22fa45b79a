#include "platform/win32/winsock_udp_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/platform/win32/loopback_endpoint.h"
#include "tests/support/win32/message_pump.h"

namespace dmx::test {
namespace {

using test::LoopbackEndpoint;
using test::PumpUntil;

// The values count up from `first` and wrap at 256, so Bytes(521, 7) holds 0 at index 249. A
// shifted, cut or swapped datagram therefore compares unequal.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> data(count);
  for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(first + i);
  return data;
}

class WinsockUdpSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { win32::StartWinsock(); }

  // The socket under test; `onReceive` runs for each notification.
  std::unique_ptr<win32::WinsockUdpSocket> MakeSocket(
      std::string remoteHost, std::uint16_t remotePort,
      platform::UdpSocket::ReceiveHandler onReceive = {}) {
    platform::UdpSocketSettings settings;
    settings.remoteHost = std::move(remoteHost);
    settings.remotePort = remotePort;
    return std::make_unique<win32::WinsockUdpSocket>(window_, settings, std::move(onReceive));
  }

  static std::int32_t ErrorNumber(const std::function<void()>& call, std::string* text = nullptr) {
    try {
      call();
    } catch (const base::RuntimeError& error) {
      if (text != nullptr) *text = error.Text();
      return error.Number();
    }
    return 0;
  }

  win32::MessageWindow window_;
};

TEST_F(WinsockUdpSocketTest, SendsDatagramsWholeToIpv4AndIpv6Receivers) {
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    LoopbackEndpoint receiver(address);
    ASSERT_TRUE(receiver.Ok());
    auto socket = MakeSocket(address, receiver.Port());
    EXPECT_EQ(socket->State(), platform::UdpSocket::kClosed);
    socket->Open();
    EXPECT_EQ(socket->State(), platform::UdpSocket::kOpen);
    EXPECT_NE(socket->LocalPort(), 0);
    for (std::size_t size : {std::size_t{521}, std::size_t{0}, std::size_t{1}}) {
      socket->Send(Bytes(size, 7));
      EXPECT_EQ(receiver.Receive(), Bytes(size, 7));
    }
    socket->Close();
    EXPECT_EQ(socket->State(), platform::UdpSocket::kClosed);
    socket->Close();  // harmless
  }
}

// The text is resolved at the first send and kept; a new text is resolved again.
TEST_F(WinsockUdpSocketTest, ANewRemoteHostTextTakesEffectAtTheNextSend) {
  LoopbackEndpoint first("127.0.0.1");
  ASSERT_TRUE(first.Ok());
  // Another address on the same port: Wine binds no loopback address but 127.0.0.1 and ::1.
  LoopbackEndpoint second("::1", first.Port());
  ASSERT_TRUE(second.Ok());
  auto socket = MakeSocket("127.0.0.1", first.Port());
  socket->Open();
  socket->Send(Bytes(4, 1));
  EXPECT_EQ(first.Receive(), Bytes(4, 1));
  socket->SetRemoteHost("::1");
  EXPECT_EQ(socket->RemoteHost(), "::1");
  socket->Send(Bytes(4, 2));
  EXPECT_EQ(second.Receive(), Bytes(4, 2));
  // Setting the text it already has must leave the socket able to send to the same receiver.
  socket->SetRemoteHost("::1");
  socket->Send(Bytes(4, 3));
  EXPECT_EQ(second.Receive(), Bytes(4, 3));
  // The first receiver got only the datagram sent before the change; the short wait gives a stray
  // one time to show up.
  EXPECT_FALSE(first.Receive(std::chrono::milliseconds(50)));
}

TEST_F(WinsockUdpSocketTest, EachArrivingDatagramIsOneNotificationAndCanBeAnswered) {
  std::vector<std::int32_t> counts;
  std::vector<std::vector<std::uint8_t>> read;
  win32::WinsockUdpSocket* socketPointer = nullptr;
  auto socket = MakeSocket("127.0.0.1", 9, [&](std::int32_t count) {
    counts.push_back(count);
    // Every other datagram is left unread: it must be dropped, not notified again.
    if (counts.size() % 2 == 1) {
      std::vector<std::uint8_t> buffer(600);
      buffer.resize(socketPointer->ReadDatagram(buffer));
      read.push_back(buffer);
      socketPointer->SendToSender(Bytes(3, 0xA0));
    }
  });
  socketPointer = socket.get();
  socket->Open();
  LoopbackEndpoint peer("127.0.0.1");
  ASSERT_TRUE(peer.Ok());
  ASSERT_TRUE(peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(10, 1)));
  ASSERT_TRUE(peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(20, 2)));
  ASSERT_TRUE(peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(30, 3)));
  ASSERT_TRUE(PumpUntil([&] { return counts.size() >= 3; }));
  win32::RunMessageLoopFor(100);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(read, (std::vector<std::vector<std::uint8_t>>{Bytes(10, 1), Bytes(30, 3)}));
  EXPECT_EQ(peer.Receive(), Bytes(3, 0xA0));
  EXPECT_EQ(peer.Receive(), Bytes(3, 0xA0));
}

// The datagrams waiting when a notification comes are handed on at that notification, in
// order, empty ones too, up to the bound; what is left comes with the notifications that follow,
// and none is lost.
TEST_F(WinsockUdpSocketTest, OneNotificationHandsOnTheDatagramsWaiting) {
  constexpr std::size_t bound = sockets::DatagramSocket::kDatagramsPerAnnouncement;
  const struct {
    const char* name;
    std::vector<std::int32_t> sent;
  } cases[] = {
      {"a few", {5, 5, 7, 600, 1, 5}},
      {"empty ones among them", {5, 0, 0, 7, 0}},
      {"more than the bound", std::vector<std::int32_t>(bound + 6, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> counts;
    auto socket = MakeSocket("127.0.0.1", 9, [&](std::int32_t count) { counts.push_back(count); });
    socket->Open();
    LoopbackEndpoint peer("127.0.0.1");
    ASSERT_TRUE(peer.Ok());
    for (std::int32_t size : c.sent) {
      ASSERT_TRUE(
          peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(static_cast<std::size_t>(size), 1)));
    }
    MSG message{};
    ASSERT_TRUE(PumpUntil([&] {  // the first notification, taken but not yet dispatched
      return PeekMessageW(&message, window_.Handle(), 0, 0, PM_REMOVE) != FALSE;
    }));
    DispatchMessageW(&message);
    EXPECT_EQ(counts.size(), std::min(c.sent.size(), bound));
    ASSERT_TRUE(PumpUntil([&] { return counts.size() >= c.sent.size(); }));
    win32::RunMessageLoopFor(100);
    EXPECT_EQ(counts, c.sent);
    ASSERT_TRUE(peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(3, 1)));
    EXPECT_TRUE(PumpUntil([&] { return counts.size() == c.sent.size() + 1; }));
  }
}

TEST_F(WinsockUdpSocketTest, AShortBufferGetsTheDatagramsFirstBytes) {
  std::vector<std::uint8_t> read;
  win32::WinsockUdpSocket* socketPointer = nullptr;
  auto socket = MakeSocket("127.0.0.1", 9, [&](std::int32_t) {
    std::vector<std::uint8_t> buffer(4);
    buffer.resize(socketPointer->ReadDatagram(buffer));
    read = buffer;
  });
  socketPointer = socket.get();
  socket->Open();
  LoopbackEndpoint peer("127.0.0.1");
  ASSERT_TRUE(peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(28, 5)));
  ASSERT_TRUE(PumpUntil([&] { return !read.empty(); }));
  EXPECT_EQ(read, Bytes(4, 5));
}

// A notification that closes the socket, as a handler may, ends the notifications.
TEST_F(WinsockUdpSocketTest, AHandlerMayCloseTheSocket) {
  int notified = 0;
  win32::WinsockUdpSocket* socketPointer = nullptr;
  auto socket = MakeSocket("127.0.0.1", 9, [&](std::int32_t) {
    ++notified;
    socketPointer->Close();
  });
  socketPointer = socket.get();
  socket->Open();
  const std::uint16_t port = socket->LocalPort();
  LoopbackEndpoint peer("127.0.0.1");
  ASSERT_TRUE(peer.SendTo("127.0.0.1", port, Bytes(5, 1)));
  ASSERT_TRUE(peer.SendTo("127.0.0.1", port, Bytes(5, 2)));
  ASSERT_TRUE(PumpUntil([&] { return notified > 0; }));
  win32::RunMessageLoopFor(100);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(socket->State(), platform::UdpSocket::kClosed);
}

// The numbers and texts a host sees are those of the Linux socket.
TEST_F(WinsockUdpSocketTest, FailuresRaiseTheSocketControlsErrors) {
  std::string text;
  auto closed = MakeSocket("127.0.0.1", 3333);
  EXPECT_EQ(ErrorNumber([&] { closed->Send(Bytes(1, 0)); }, &text), 40006);
  EXPECT_EQ(text, "The socket is closed: cannot send to '127.0.0.1'");
  EXPECT_EQ(ErrorNumber([&] { closed->SendToSender(Bytes(1, 0)); }, &text), 40006);
  EXPECT_EQ(text, "No datagram has been received to answer");

  const struct {
    const char* host;
    const char* text;
  } unresolvable[] = {
      {"", "Host not found: '' (no remote host set)"},
      {"bad host", "Host not found: 'bad host' (blank or control character)"},
      {"tab\thost", "Host not found: 'tab\thost' (blank or control character)"},
  };
  for (const auto& c : unresolvable) {
    auto socket = MakeSocket(c.host, 3333);
    socket->Open();
    EXPECT_EQ(ErrorNumber([&] { socket->Send(Bytes(1, 0)); }, &text), 11001) << c.host;
    EXPECT_EQ(text, c.text);
  }

  auto open = MakeSocket("127.0.0.1", 3333);
  open->Open();
  EXPECT_EQ(ErrorNumber([&] { open->Open(); }, &text), 40006);
  EXPECT_EQ(text, "The socket is already open");

  LoopbackEndpoint holder("0.0.0.0");
  ASSERT_TRUE(holder.Ok());
  platform::UdpSocketSettings taken;
  taken.localPort = holder.Port();
  win32::WinsockUdpSocket busy(window_, taken, {});
  EXPECT_EQ(ErrorNumber([&] { busy.Open(); }, &text), 10048);
  EXPECT_EQ(text, "Cannot bind the socket to local port " + std::to_string(holder.Port()) +
                      ": Address already in use");
  EXPECT_EQ(busy.State(), platform::UdpSocket::kClosed);
}

// A datagram to a port nobody listens on must not break the socket's later receives.
TEST_F(WinsockUdpSocketTest, SendingToAClosedPortLeavesReceivingIntact) {
  std::uint16_t unusedPort = 0;
  {
    LoopbackEndpoint gone("127.0.0.1");
    unusedPort = gone.Port();
  }
  int notified = 0;
  win32::WinsockUdpSocket* socketPointer = nullptr;
  auto socket = MakeSocket("127.0.0.1", unusedPort, [&](std::int32_t) {
    ++notified;
    std::uint8_t byte = 0;
    socketPointer->ReadDatagram(std::span(&byte, 1));
  });
  socketPointer = socket.get();
  socket->Open();
  socket->Send(Bytes(8, 0));
  win32::RunMessageLoopFor(100);
  socket->Send(Bytes(8, 0));
  LoopbackEndpoint peer("127.0.0.1");
  ASSERT_TRUE(peer.SendTo("127.0.0.1", socket->LocalPort(), Bytes(2, 1)));
  EXPECT_TRUE(PumpUntil([&] { return notified == 1; }));
}

}  // namespace
}  // namespace dmx::test
