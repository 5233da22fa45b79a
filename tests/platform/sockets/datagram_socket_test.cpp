// The socket logic both systems share, over a fake of the system's calls that logs each call
// and fails any of them on demand.
#include "platform/sockets/datagram_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace dmx::sockets {
namespace {

// The one code that Interrupted() accepts. A test queues it in sendResults to ask for a retry; any
// other nonzero code counts as a real failure.
constexpr int kInterrupted = 4;

// Endpoints of the fake carry a name.
Endpoint Named(const std::string& name) {
  Endpoint endpoint;
  // The name must fit into the endpoint's byte array. No terminator is copied, so NameOf relies on
  // length to rebuild the text.
  std::memcpy(endpoint.bytes.data(), name.data(), name.size());
  endpoint.length = static_cast<int>(name.size());
  return endpoint;
}

std::string NameOf(const Endpoint& endpoint) {
  return std::string(reinterpret_cast<const char*>(endpoint.bytes.data()),
                     static_cast<std::size_t>(endpoint.length));
}

// A test sets the failure codes, send results and waiting datagram, lets the socket run and then
// compares the log. Zero stands for success throughout. PendingLength and LocalPort leave no log
// entry, so the expected logs need not mention them.
class FakeCalls final : public SocketCalls {
 public:
  void SetReadableHandler(std::function<void()> onReadable) override {
    readable = std::move(onReadable);
  }
  int Create(Family& created) override {
    // Logged before the failure code is returned, as in Bind and Watch, so a step that fails still
    // shows up as attempted.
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
  Endpoint Resolve(const std::string& host, std::uint16_t port, Family) override {
    log.push_back("resolve " + host);
    // Counted before the hook and the throw, so failed lookups count as well.
    ++resolves[host];
    // Runs before the outcome is decided, which lets a test pass time on the clock while the
    // lookup is still under way.
    if (duringResolve) duringResolve();
    if (unresolvable.count(host) != 0) {
      throw RuntimeError(11001, "Host not found: '" + host + "' (no answer)");
    }
    // The port becomes part of the endpoint's name, so a logged send shows both the host and the
    // port it went to.
    return Named(host + ":" + std::to_string(port));
  }
  int SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to) override {
    log.push_back("send " + std::to_string(datagram.size()) + " to " + NameOf(to));
    // An empty queue means success. Otherwise each call uses up one code from the front, so the
    // order of the codes is the order of the attempts.
    if (sendResults.empty()) return 0;
    const int code = sendResults.front();
    sendResults.pop_front();
    return code;
  }
  std::optional<std::int32_t> PendingLength() override {
    if (!waiting) return std::nullopt;
    return static_cast<std::int32_t>(waiting->size());
  }
  int ReceiveFrom(std::span<std::uint8_t> buffer, std::size_t& count, Endpoint& from) override {
    log.push_back("receive");
    // A failure leaves the datagram in waiting and touches neither count nor sender.
    if (failReceive != 0) return failReceive;
    // Cuts a long datagram to the buffer: three waiting bytes and room for two give a count of 2,
    // and the reset below drops the third. Something must be waiting, because the optional is read
    // unchecked.
    count = std::min(buffer.size(), waiting->size());
    std::memcpy(buffer.data(), waiting->data(), count);
    from = Named("sender");
    waiting.reset();
    return 0;
  }
  void Discard() override {
    log.push_back("discard");
    waiting.reset();
  }
  std::uint16_t LocalPort() const override { return 4321; }
  RuntimeError Failure(const std::string& what, int code) const override {
    // The offset turns code 24 into error 10024, so a test can tell that the number came through
    // this method.
    return RuntimeError(10000 + code, what + ": code " + std::to_string(code));
  }
  bool Interrupted(int code) const override { return code == kInterrupted; }

  // A datagram arrives and the system announces it.
  void Arrive(std::vector<std::uint8_t> datagram) {
    // The handler runs inside this call, so its effects can be checked as soon as Arrive returns.
    // A datagram still waiting is replaced.
    waiting = std::move(datagram);
    readable();
  }

  std::function<void()> readable;
  std::vector<std::string> log;
  Family family = Family::kDualStack;
  // What the matching calls return. A value stays in force until the test sets it back to 0.
  int failCreate = 0, failBind = 0, failWatch = 0, failReceive = 0;
  std::deque<int> sendResults;
  std::map<std::string, int> resolves;
  std::function<void()> duringResolve;
  std::set<std::string> unresolvable;
  // Room for a single datagram; empty means that nothing is pending.
  std::optional<std::vector<std::uint8_t>> waiting;
};

class DatagramSocketTest : public ::testing::Test {
 protected:
  // With no step per read the clock stands still unless AfterMilliseconds moves it, so the
  // one-second limit can be tested to the millisecond.
  DatagramSocketTest() { clock.stepPerRead = 0; }

  void Make(std::string remoteHost, UdpSocket::ReceiveHandler onReceive = {}) {
    auto owned = std::make_unique<FakeCalls>();
    // Taken before ownership moves to the socket. The pointer does not own the fake and is valid
    // only until the next Make replaces the socket.
    calls = owned.get();
    UdpSocketSettings settings;
    // The remote port keeps its default, which appears as 3333 in the logged receivers.
    settings.remoteHost = std::move(remoteHost);
    settings.localPort = 7000;
    socket =
        std::make_unique<DatagramSocket>(std::move(owned), settings, std::move(onReceive), clock,
                                         [this](const std::string& t) { traces.push_back(t); });
  }

  // The number and text of what `call` raised, or 0.
  static std::pair<std::int32_t, std::string> Raised(const std::function<void()>& call) {
    // Only RuntimeError is turned into a result. Any other exception leaves the helper and fails
    // the test.
    try {
      call();
    } catch (const RuntimeError& error) {
      return {error.Number(), error.Text()};
    }
    return {0, ""};
  }

  void Send(std::size_t size = 3) { socket->Send(std::vector<std::uint8_t>(size, 1)); }
  // Multiplies before dividing, since 49 / 1000 in whole numbers would lose the time altogether.
  void AfterMilliseconds(std::int64_t ms) { clock.now += ms * clock.frequency / 1000; }

  test::FakeClock clock;
  FakeCalls* calls = nullptr;
  std::unique_ptr<DatagramSocket> socket;
  std::vector<std::string> traces;
};

TEST_F(DatagramSocketTest, EachFailedStepOfOpeningLeavesNoSocketBehind) {
  const struct {
    const char* name;
    // Selects which of the fake's failure codes the row sets, so one loop body serves all three
    // steps.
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
    EXPECT_EQ(socket->State(), UdpSocket::kClosed);
    // The fake would answer 4321 at any time, so the 0 must come from the socket's own closed
    // state.
    EXPECT_EQ(socket->LocalPort(), 0);
    calls->*c.step = 0;
    socket->Open();  // a later try starts afresh
    EXPECT_EQ(socket->State(), UdpSocket::kOpen);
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
  // The first Send takes 4, 4 and 0, which makes two retries and a success. The 51 is left for the
  // second Send, which must report it as error 10051.
  calls->sendResults = {kInterrupted, kInterrupted, 0, 51};
  Send(5);
  // The lookup happens once, ahead of the first attempt, and the retries reuse its address.
  EXPECT_EQ(calls->log, (std::vector<std::string>{"resolve host", "send 5 to host:3333",
                                                  "send 5 to host:3333", "send 5 to host:3333"}));
  EXPECT_EQ(Raised([&] { Send(); }),
            std::make_pair(10051, std::string("Cannot send to 'host': code 51")));
}

TEST_F(DatagramSocketTest, TheReceiverIsResolvedOnceUntilItsTextOrTheSocketsFamilyChanges) {
  Make("a");
  socket->Open();
  Send();
  Send();
  socket->SetRemoteHost("a");  // the same text
  Send();
  EXPECT_EQ(calls->resolves["a"], 1);
  socket->SetRemoteHost("b");
  Send();
  EXPECT_EQ(calls->log.back(), "send 3 to b:3333");
  EXPECT_EQ(calls->resolves["b"], 1);

  socket->Close();
  socket->Open();  // the same family: the address still holds
  Send();
  EXPECT_EQ(calls->resolves["b"], 1);
  socket->Close();
  // The address was looked up for a dual-stack socket, so after reopening as IPv4 it must be
  // looked up again.
  calls->family = Family::kIPv4;
  socket->Open();
  Send();
  EXPECT_EQ(calls->resolves["b"], 2);
}

TEST_F(DatagramSocketTest, AFailedLookupIsRepeatedAtMostOnceASecond) {
  Make("silent.example");
  calls->unresolvable = {"silent.example"};
  socket->Open();
  const auto first = Raised([&] { Send(); });
  EXPECT_EQ(first.first, 11001);
  for (int i = 0; i < 20; ++i) {
    // The first round repeats the send at the same instant. The other 19 add 49 ms each, and 19 *
    // 49 = 931.
    AfterMilliseconds(i == 0 ? 0 : 49);
    EXPECT_EQ(Raised([&] { Send(); }), first);  // 931 ms on: the same error, at once
  }
  EXPECT_EQ(calls->resolves["silent.example"], 1);
  // 931 + 69 = 1000 ms, so a wait of exactly one second is already enough for a new lookup.
  AfterMilliseconds(69);  // one second after the failure
  EXPECT_EQ(Raised([&] { Send(); }), first);
  EXPECT_EQ(calls->resolves["silent.example"], 2);

  // A new text is looked up at once, and so is the old one when it comes back.
  socket->SetRemoteHost("other.example");
  Send();
  EXPECT_EQ(calls->resolves["other.example"], 1);
  // The clock has not moved since the second lookup failed, so a third one shows that changing the
  // text dropped the remembered error.
  socket->SetRemoteHost("silent.example");
  EXPECT_EQ(Raised([&] { Send(); }), first);
  EXPECT_EQ(calls->resolves["silent.example"], 3);

  // Once the name resolves, the address is kept as for any other.
  calls->unresolvable.clear();
  // Gets past the second that the third lookup started; before that, Send would still raise the
  // old error although the name now resolves.
  AfterMilliseconds(1000);
  Send();
  Send();
  EXPECT_EQ(calls->resolves["silent.example"], 4);
  EXPECT_EQ(calls->log.back(), "send 3 to silent.example:3333");
}

// A lookup that waits out a long time-out still holds back the next one for a second after it.
TEST_F(DatagramSocketTest, TheSecondCountsFromTheEndOfTheFailedLookup) {
  Make("slow.example");
  calls->unresolvable = {"slow.example"};
  calls->duringResolve = [this] { AfterMilliseconds(5000); };
  socket->Open();
  Raised([&] { Send(); });
  // This is 5999 ms after the lookup began but 999 ms after it failed. Counting from the beginning
  // would allow a second lookup here.
  AfterMilliseconds(999);
  EXPECT_EQ(Raised([&] { Send(); }).first, 11001);
  EXPECT_EQ(calls->resolves["slow.example"], 1);
}

TEST_F(DatagramSocketTest, EachAnnouncedDatagramReachesTheHandlerOnceAndIsDroppedUnlessRead) {
  std::vector<std::int32_t> lengths;
  std::vector<std::uint8_t> read;
  bool readIt = false;
  Make("host", [&](std::int32_t length) {
    lengths.push_back(length);
    // Returning without a read leaves the datagram waiting, and the socket then has to discard it.
    if (!readIt) return;
    std::uint8_t buffer[2] = {};
    const std::size_t n = socket->ReadDatagram(buffer);
    read.assign(buffer, buffer + n);
    // The sender is known from the read just above, so the answer can go out from within the
    // handler.
    socket->SendToSender(std::vector<std::uint8_t>(4));
  });
  socket->Open();
  calls->log.clear();
  calls->Arrive({1, 2, 3});
  EXPECT_EQ(calls->log, std::vector<std::string>{"discard"});
  readIt = true;
  calls->log.clear();
  calls->Arrive({7, 8, 9});  // longer than the buffer: its first bytes
  // No discard follows the receive: a datagram that was read, even in part, must not cause another
  // to be dropped.
  EXPECT_EQ(calls->log, (std::vector<std::string>{"receive", "send 4 to sender"}));
  EXPECT_EQ(read, (std::vector<std::uint8_t>{7, 8}));
  // The handler is told the full length of 3 both times, although the second read returned only
  // two bytes.
  EXPECT_EQ(lengths, (std::vector<std::int32_t>{3, 3}));

  // An announcement with nothing waiting, or after closing, reaches no handler.
  calls->readable();
  socket->Close();
  // Something is waiting this time, so only the closed state can keep the handler from being
  // called.
  calls->waiting = std::vector<std::uint8_t>{1};
  calls->readable();
  EXPECT_EQ(lengths.size(), 2u);
  EXPECT_EQ(Raised([&] { socket->SendToSender(std::vector<std::uint8_t>(1)); }).first, 40006);
}

TEST_F(DatagramSocketTest, AHandlerThatClosesOrReopensTheSocketKeepsWhatTheNewSocketHolds) {
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "closed");
    Make("host", [&](std::int32_t) {
      socket->Close();
      if (reopen) socket->Open();
    });
    socket->Open();
    calls->log.clear();
    calls->Arrive({1});
    // After the handler has closed the socket, a discard would act on whatever the reopened socket
    // holds, so none may be made in either round.
    EXPECT_EQ(std::count(calls->log.begin(), calls->log.end(), "discard"), 0);
    EXPECT_EQ(socket->State(), reopen ? UdpSocket::kOpen : UdpSocket::kClosed);
  }
}

TEST_F(DatagramSocketTest, AFailingHandlerIsTracedAndItsDatagramDropped) {
  const struct {
    const char* name;
    std::function<void()> fail;
    std::string trace;
  } cases[] = {
      {"runtime error", [] { throw RuntimeError(40006, "No datagram"); },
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
    // Returning normally is part of the check, as an exception that got past the socket would
    // leave Arrive and fail the test.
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
}  // namespace dmx::sockets
