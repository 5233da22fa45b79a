// The socket logic both systems share, over a fake of the system's calls that logs each call
// and fails any of them on demand.
#include "platform/sockets/datagram_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace dmx::test {
namespace {

// The one code that Interrupted() accepts. A test queues it in sendResults to ask for a retry; any
// other nonzero code counts as a real failure.
constexpr int kInterrupted = 4;

// Endpoints of the fake carry a name, its first bytes when it is long.
sockets::Endpoint Named(const std::string& name) {
  sockets::Endpoint endpoint;
  const std::size_t size = std::min(name.size(), endpoint.bytes.size());
  std::memcpy(endpoint.bytes.data(), name.data(), size);
  endpoint.length = static_cast<int>(size);
  return endpoint;
}

std::string NameOf(const sockets::Endpoint& endpoint) {
  return std::string(reinterpret_cast<const char*>(endpoint.bytes.data()),
                     static_cast<std::size_t>(endpoint.length));
}

// A lookup of the fake: answered when the test says so.
struct FakeLookupState {
  std::string host;
  std::uint16_t port = 0;
  std::function<void()> ended;
  std::vector<std::uint32_t> waits;  // each Wait's milliseconds
  std::function<void()> duringWait;  // what happens while a send waits
  std::optional<sockets::LookupAnswer> answer;
  bool abandoned = false;
};

class FakeLookup final : public sockets::AddressLookup {
 public:
  explicit FakeLookup(std::shared_ptr<FakeLookupState> state) : state_(std::move(state)) {}
  ~FakeLookup() override { state_->abandoned = true; }
  bool Wait(std::uint32_t milliseconds) override {
    state_->waits.push_back(milliseconds);
    if (state_->duringWait) state_->duringWait();
    return state_->answer.has_value();
  }
  sockets::LookupAnswer Answer() override { return *state_->answer; }

 private:
  std::shared_ptr<FakeLookupState> state_;
};

// Names ending in ".example" need a lookup; any other text is an address, found at once.
class FakeCalls final : public sockets::SocketCalls {
 public:
  void SetReadableHandler(std::function<void()> onReadable) override {
    readable = std::move(onReadable);
  }
  int Create(sockets::Family& created) override {
    log.push_back("create");
    created = family;
    return failCreate;
  }
  int Bind(std::uint16_t localPort) override {
    log.push_back("bind " + std::to_string(localPort));
    return failBind;
  }
  int Watch() override {
    log.push_back("watch");
    return failWatch;
  }
  void Close() override { log.push_back("close"); }
  std::optional<sockets::Endpoint> AddressAtOnce(const std::string& host, std::uint16_t port,
                                                 sockets::Family) override {
    if (host.ends_with(".example")) return std::nullopt;
    return Named(host + ":" + std::to_string(port));
  }
  std::unique_ptr<sockets::AddressLookup> StartLookup(const std::string& host, std::uint16_t port,
                                                      sockets::Family,
                                                      std::function<void()> ended) override {
    log.push_back("look up " + host);
    auto state = std::make_shared<FakeLookupState>();
    state->host = host;
    state->port = port;
    state->ended = std::move(ended);
    lookups.push_back(state);
    return std::make_unique<FakeLookup>(state);
  }
  base::RuntimeError LookupNotAnswered(const std::string& host) const override {
    return base::RuntimeError(11002, "Host not found: '" + host + "' (try again)");
  }
  // The last lookup started answers: with its address, or with "host not found".
  void Answer(bool found = true) {
    FakeLookupState& lookup = *lookups.back();
    lookup.answer = sockets::LookupAnswer{};
    if (found) {
      lookup.answer->address = Named(lookup.host + ":" + std::to_string(lookup.port));
    } else {
      lookup.answer->failure =
          base::RuntimeError(11001, "Host not found: '" + lookup.host + "' (no)");
    }
    if (!lookup.abandoned) lookup.ended();
  }
  int SendTo(std::span<const std::uint8_t> datagram, const sockets::Endpoint& to) override {
    log.push_back("send " + std::to_string(datagram.size()) + " to " + NameOf(to));
    if (sendResults.empty()) return 0;
    const int code = sendResults.front();
    sendResults.pop_front();
    return code;
  }
  std::optional<std::int32_t> PendingLength() override {
    if (waiting.empty()) return std::nullopt;
    return static_cast<std::int32_t>(waiting.front().size());
  }
  int ReceiveFrom(std::span<std::uint8_t> buffer, std::size_t& count,
                  sockets::Endpoint& from) override {
    log.push_back("receive");
    if (failReceive != 0) return failReceive;
    count = std::min(buffer.size(), waiting.front().size());
    std::memcpy(buffer.data(), waiting.front().data(), count);
    from = Named("sender");
    waiting.pop_front();
    return 0;
  }
  void Discard() override {
    log.push_back("discard");
    waiting.pop_front();
  }
  std::uint16_t LocalPort() const override { return 4321; }
  base::RuntimeError Failure(const std::string& what, int code) const override {
    return base::RuntimeError(10000 + code, what + ": code " + std::to_string(code));
  }
  bool Interrupted(int code) const override { return code == kInterrupted; }

  // A datagram arrives and the system announces it.
  void Arrive(std::vector<std::uint8_t> datagram) {
    waiting.push_back(std::move(datagram));
    readable();
  }

  std::function<void()> readable;
  std::vector<std::string> log;
  sockets::Family family = sockets::Family::kDualStack;
  int failCreate = 0, failBind = 0, failWatch = 0, failReceive = 0;
  std::deque<int> sendResults;
  std::vector<std::shared_ptr<FakeLookupState>> lookups;
  std::deque<std::vector<std::uint8_t>> waiting;
};

class DatagramSocketTest : public ::testing::Test {
 protected:
  // With no step per read the clock stands still unless AfterMilliseconds moves it, so the
  // one-second limit can be tested to the millisecond.
  DatagramSocketTest() { clock.stepPerRead = 0; }

  void Make(std::string remoteHost, platform::UdpSocket::ReceiveHandler onReceive = {}) {
    auto owned = std::make_unique<FakeCalls>();
    calls = owned.get();
    platform::UdpSocketSettings settings;
    settings.remoteHost = std::move(remoteHost);
    settings.localPort = 7000;
    socket = std::make_unique<sockets::DatagramSocket>(
        std::move(owned), settings, std::move(onReceive), clock,
        [this](const std::string& t) { traces.push_back(t); });
  }

  // The number and text of what `call` raised, or 0.
  static std::pair<std::int32_t, std::string> Raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const base::RuntimeError& error) {
      return {error.Number(), error.Text()};
    }
    return {0, ""};
  }

  void Send(std::size_t size = 3) { socket->Send(std::vector<std::uint8_t>(size, 1)); }
  // Multiplies before dividing, since 49 / 1000 in whole numbers would lose the time altogether.
  void AfterMilliseconds(std::int64_t ms) { clock.now += ms * clock.frequency / 1000; }

  test::FakeClock clock;
  FakeCalls* calls = nullptr;
  std::unique_ptr<sockets::DatagramSocket> socket;
  std::vector<std::string> traces;
};

TEST_F(DatagramSocketTest, EachFailedStepOfOpeningLeavesNoSocketBehind) {
  const struct {
    const char* name;
    int FakeCalls::*step;
    std::vector<std::string> log;
    std::string text;
  } cases[] = {
      {"create", &FakeCalls::failCreate, {"create"}, "Cannot create the socket: code 24"},
      {"bind",
       &FakeCalls::failBind,
       {"create", "bind 7000", "close"},
       "Cannot bind the socket to local port 7000: code 24"},
      {"watch",
       &FakeCalls::failWatch,
       {"create", "bind 7000", "watch", "close"},
       "Cannot watch the socket: code 24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make("host");
    calls->*c.step = 24;
    EXPECT_EQ(Raised([&] { socket->Open(); }), std::make_pair(10024, c.text));
    EXPECT_EQ(calls->log, c.log);
    EXPECT_EQ(socket->State(), platform::UdpSocket::kClosed);
    EXPECT_EQ(socket->LocalPort(), 0);
    calls->*c.step = 0;
    socket->Open();  // a later try starts afresh
    EXPECT_EQ(socket->State(), platform::UdpSocket::kOpen);
    EXPECT_EQ(socket->LocalPort(), 4321);
  }
}

TEST_F(DatagramSocketTest, StatesRefuseWhatTheyCannotDo) {
  Make("host");
  EXPECT_EQ(Raised([&] { Send(); }),
            std::make_pair(40006, std::string("The socket is closed: cannot send to 'host'")));
  EXPECT_EQ(Raised([&] { socket->SendToSender(std::vector<std::uint8_t>(1)); }).first, 40006);
  socket->Open();
  EXPECT_EQ(Raised([&] { socket->Open(); }),
            std::make_pair(40006, std::string("The socket is already open")));
  // A closed socket gives the same number, 40006, so only the text tells the two refusals apart.
  EXPECT_EQ(Raised([&] { socket->SendToSender(std::vector<std::uint8_t>(1)); }),
            std::make_pair(40006, std::string("No datagram has been received to answer")));
  std::uint8_t byte = 0;
  EXPECT_EQ(socket->ReadDatagram(std::span(&byte, 1)), 0u);  // nothing announced
  // The read has to return 0 without asking the system; the fake's ReceiveFrom would read an empty
  // optional here.
  EXPECT_EQ(std::count(calls->log.begin(), calls->log.end(), "receive"), 0);
}

TEST_F(DatagramSocketTest, SendingRetriesInterruptionsAndReportsOtherFailures) {
  Make("host");
  socket->Open();
  calls->log.clear();
  calls->sendResults = {kInterrupted, kInterrupted, 0, 51};
  Send(5);
  EXPECT_EQ(calls->log, (std::vector<std::string>{"send 5 to host:3333", "send 5 to host:3333",
                                                  "send 5 to host:3333"}));
  EXPECT_EQ(Raised([&] { Send(); }),
            std::make_pair(10051, std::string("Cannot send to 'host': code 51")));
}

// A host text of any size is quoted cut as names are quoted in what the socket raises.
TEST_F(DatagramSocketTest, ALongHostTextIsQuotedCut) {
  const std::string host(1'000'000, 'h');
  const std::string quoted = "'" + std::string(200, 'h') + "\xE2\x80\xA6' (1000000 characters)";
  Make(host);
  EXPECT_EQ(Raised([&] { Send(); }).second, "The socket is closed: cannot send to " + quoted);
  socket->Open();
  calls->sendResults = {51};
  EXPECT_EQ(Raised([&] { Send(); }).second, "Cannot send to " + quoted + ": code 51");
}

TEST_F(DatagramSocketTest, TheAddressIsKeptUntilTheTextOrTheSocketsFamilyChanges) {
  Make("a.example");
  socket->Open();
  calls->Answer();
  Send();
  socket->SetRemoteHost("a.example");  // the same text
  Send();
  EXPECT_EQ(calls->lookups.size(), 1u);
  socket->SetRemoteHost("b.example");  // looked up at once while open
  ASSERT_EQ(calls->lookups.size(), 2u);
  calls->Answer();
  Send();
  EXPECT_EQ(calls->log.back(), "send 3 to b.example:3333");

  socket->Close();
  socket->SetRemoteHost("192.0.2.1");  // an address needs no lookup
  socket->Open();
  Send();
  EXPECT_EQ(calls->log.back(), "send 3 to 192.0.2.1:3333");
  socket->SetRemoteHost("b.example");
  socket->Close();
  socket->Open();
  calls->Answer();
  socket->Close();
  socket->Open();  // the same family: the address still holds
  Send();
  EXPECT_EQ(calls->lookups.size(), 3u);
  socket->Close();
  calls->family = sockets::Family::kIPv4;
  socket->Open();
  EXPECT_EQ(calls->lookups.size(), 4u);
}

// A send waits for a lookup only until the bound after its start, then fails at once with the
// resolver's "try again"; the latest datagram so refused goes out once when the address comes.
TEST_F(DatagramSocketTest, ASendWaitsForALookupOnlyUntilTheBound) {
  constexpr std::uint32_t bound = sockets::DatagramSocket::kLookupWaitMilliseconds;
  Make("slow.example");
  socket->Open();
  ASSERT_EQ(calls->lookups.size(), 1u);
  const auto tryAgain =
      std::make_pair(11002, std::string("Host not found: 'slow.example' (try again)"));
  EXPECT_EQ(Raised([&] { Send(3); }), tryAgain);
  AfterMilliseconds(bound - 10);
  EXPECT_EQ(Raised([&] { Send(4); }), tryAgain);
  AfterMilliseconds(50);
  EXPECT_EQ(Raised([&] { Send(5); }), tryAgain);
  EXPECT_EQ(calls->lookups[0]->waits, (std::vector<std::uint32_t>{bound, 10, 0}));
  EXPECT_EQ(std::count(calls->log.begin(), calls->log.end(), "send 5 to slow.example:3333"), 0);

  calls->log.clear();
  calls->Answer();
  EXPECT_EQ(calls->log, std::vector<std::string>{"send 5 to slow.example:3333"});
  Send(6);
  EXPECT_EQ(calls->log.back(), "send 6 to slow.example:3333");
  EXPECT_EQ(calls->lookups.size(), 1u);
  EXPECT_EQ(calls->lookups[0]->waits.size(), 3u);
}

// An answer that comes while a send waits is that send's; the lookup's end sends nothing more.
TEST_F(DatagramSocketTest, AnAnswerWithinTheBoundGoesToTheWaitingSend) {
  Make("quick.example");
  socket->Open();
  calls->lookups[0]->duringWait = [this] {
    calls->lookups[0]->answer = sockets::LookupAnswer{Named("quick:3333"), std::nullopt};
  };
  calls->log.clear();
  Send(7);
  calls->lookups[0]->ended();  // the system's message comes after
  EXPECT_EQ(calls->log, std::vector<std::string>{"send 7 to quick:3333"});
}

// The pause after each failure doubles from a second up to half a minute; in between a send
// fails at once with the failure, and a new text is looked up at once.
TEST_F(DatagramSocketTest, AFailedLookupIsRepeatedAfterAPauseThatGrows) {
  Make("silent.example");
  socket->Open();
  calls->Answer(false);
  const auto failure = std::make_pair(11001, std::string("Host not found: 'silent.example' (no)"));
  for (const std::int64_t pause : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
    SCOPED_TRACE(pause);
    const std::size_t lookups = calls->lookups.size();
    AfterMilliseconds(pause - 1);
    EXPECT_EQ(Raised([&] { Send(); }), failure);
    EXPECT_EQ(calls->lookups.size(), lookups);
    AfterMilliseconds(1);
    EXPECT_EQ(Raised([&] { Send(); }).first, 11002);
    ASSERT_EQ(calls->lookups.size(), lookups + 1);
    calls->Answer(false);  // a refused send is not sent after a failure
    EXPECT_EQ(Raised([&] { Send(); }), failure);
  }
  EXPECT_EQ(std::count_if(calls->log.begin(), calls->log.end(),
                          [](const std::string& line) { return line.starts_with("send"); }),
            0);

  socket->SetRemoteHost("other.example");
  EXPECT_EQ(calls->lookups.back()->host, "other.example");
  socket->SetRemoteHost("silent.example");
  EXPECT_EQ(calls->lookups.back()->host, "silent.example");
  calls->Answer(false);
  AfterMilliseconds(1000);  // the pause starts again from a second
  EXPECT_EQ(Raised([&] { Send(); }).first, 11002);
  calls->Answer();
  Send();
  EXPECT_EQ(calls->log.back(), "send 3 to silent.example:3333");
}

// The answer of a lookup for an old text, for a closed socket or for one that is gone sends
// nothing.
TEST_F(DatagramSocketTest, AnAnswerNobodyWaitsForSendsNothing) {
  Make("old.example");
  socket->Open();
  Raised([&] { Send(); });
  socket->SetRemoteHost("new.example");
  EXPECT_TRUE(calls->lookups[0]->abandoned);
  Raised([&] { Send(); });
  socket->Close();
  calls->log.clear();
  calls->Answer();
  EXPECT_EQ(calls->log, std::vector<std::string>{});
  socket->Open();  // the address came while closed
  EXPECT_EQ(calls->lookups.size(), 2u);

  Make("gone.example");
  socket->Open();
  Raised([&] { Send(); });
  const std::shared_ptr<FakeLookupState> lookup = calls->lookups[0];
  socket.reset();
  EXPECT_TRUE(lookup->abandoned);
}

TEST_F(DatagramSocketTest, EachAnnouncedDatagramReachesTheHandlerOnceAndIsDroppedUnlessRead) {
  std::vector<std::int32_t> lengths;
  std::vector<std::uint8_t> read;
  bool readIt = false;
  Make("host", [&](std::int32_t length) {
    lengths.push_back(length);
    if (!readIt) return;
    std::uint8_t buffer[2] = {};
    const std::size_t n = socket->ReadDatagram(buffer);
    read.assign(buffer, buffer + n);
    socket->SendToSender(std::vector<std::uint8_t>(4));
  });
  socket->Open();
  calls->log.clear();
  calls->Arrive({1, 2, 3});
  EXPECT_EQ(calls->log, std::vector<std::string>{"discard"});
  readIt = true;
  calls->log.clear();
  calls->Arrive({7, 8, 9});  // longer than the buffer: its first bytes
  EXPECT_EQ(calls->log, (std::vector<std::string>{"receive", "send 4 to sender"}));
  EXPECT_EQ(read, (std::vector<std::uint8_t>{7, 8}));
  EXPECT_EQ(lengths, (std::vector<std::int32_t>{3, 3}));

  // An announcement with nothing waiting, or after closing, reaches no handler.
  calls->readable();
  socket->Close();
  calls->waiting = {{1}};
  calls->readable();
  EXPECT_EQ(lengths.size(), 2u);
  EXPECT_EQ(Raised([&] { socket->SendToSender(std::vector<std::uint8_t>(1)); }).first, 40006);
}

// Every datagram waiting reaches the handler at one announcement, up to the bound; the system
// announces the rest again.
TEST_F(DatagramSocketTest, AnAnnouncementHandsOnTheDatagramsWaitingUpToTheBound) {
  constexpr int bound = sockets::DatagramSocket::kDatagramsPerAnnouncement;
  std::vector<std::int32_t> lengths;
  Make("host", [&](std::int32_t length) { lengths.push_back(length); });
  socket->Open();
  for (int i = 0; i < bound + 6; ++i) {
    calls->waiting.push_back(std::vector<std::uint8_t>(static_cast<std::size_t>(i)));
  }
  calls->readable();
  ASSERT_EQ(lengths.size(), static_cast<std::size_t>(bound));
  EXPECT_EQ(lengths.back(), bound - 1);
  calls->readable();
  EXPECT_EQ(lengths.size(), static_cast<std::size_t>(bound + 6));
  EXPECT_TRUE(calls->waiting.empty());
}

TEST_F(DatagramSocketTest, AHandlerThatClosesOrReopensTheSocketKeepsWhatTheNewSocketHolds) {
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "closed");
    int handled = 0;
    Make("host", [&](std::int32_t) {
      ++handled;
      socket->Close();
      if (reopen) socket->Open();
    });
    socket->Open();
    calls->log.clear();
    calls->waiting.push_back({2});  // what waits is not the new socket's to hand on now
    calls->Arrive({1});
    EXPECT_EQ(std::count(calls->log.begin(), calls->log.end(), "discard"), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(socket->State(), reopen ? platform::UdpSocket::kOpen : platform::UdpSocket::kClosed);
  }
}

TEST_F(DatagramSocketTest, AFailingHandlerIsTracedAndItsDatagramDropped) {
  const struct {
    const char* name;
    std::function<void()> fail;
    std::string trace;
  } cases[] = {
      {"runtime error", [] { throw base::RuntimeError(40006, "No datagram"); },
       "The socket's receive handler failed: error 40006: No datagram"},
      {"standard exception", [] { throw std::length_error("too long"); },
       "The socket's receive handler failed: too long"},
      {"anything else", [] { throw 7; },
       "The socket's receive handler failed: an exception of unknown type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traces.clear();
    Make("host", [&](std::int32_t) { c.fail(); });
    socket->Open();
    calls->log.clear();
    calls->Arrive({1});
    EXPECT_EQ(traces, std::vector<std::string>{c.trace});
    EXPECT_EQ(calls->log, std::vector<std::string>{"discard"});
  }
}

TEST_F(DatagramSocketTest, AFailedReceiveIsReportedAndTheDatagramCountsAsRead) {
  std::pair<std::int32_t, std::string> raised;
  Make("host", [&](std::int32_t) {
    std::uint8_t byte = 0;
    raised = Raised([&] { socket->ReadDatagram(std::span(&byte, 1)); });
    // failReceive is still set, so a second call to the system would raise again. Getting 0 shows
    // that the socket did not make one.
    EXPECT_EQ(socket->ReadDatagram(std::span(&byte, 1)), 0u);
  });
  socket->Open();
  calls->failReceive = 55;
  calls->log.clear();
  calls->Arrive({1});
  EXPECT_EQ(raised, std::make_pair(10055, std::string("Cannot receive: code 55")));
  // The fake still holds the datagram, yet no discard may follow, because the failed receive used
  // up the announcement.
  EXPECT_EQ(calls->log, std::vector<std::string>{"receive"});
}

}  // namespace
}  // namespace dmx::test
