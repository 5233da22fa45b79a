// The real dmxmon, run as a program: listening on loopback addresses of its own, and polling a
// responder the test plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An upper bound on each wait for output, exit or a datagram, not a pause. The --timeout values
// handed to dmxmon here, 200 to 5000 ms, do not exceed it.
constexpr int kGenerousMs = 5000;

std::string Dmxmon() {
  return BinDir() + "/dmxmon";
}

// Builds a well-formed datagram of 521 bytes, 9 of header and 512 levels, with the channels not
// listed left at 0. Channel numbers must lie in 1 to 512, since nothing checks them here.
Bytes Frame(std::initializer_list<std::pair<std::size_t, std::uint8_t>> channels) {
  // Sized first, then the header written: g++ 12 at -O3 warns (-Warray-bounds) on growing a
  // vector made from a list.
  Bytes frame(521, 0);
  // The first four bytes spell "ESDD". The last two, 0x00 then 0x02, are the channel count with
  // its high byte last: 0x0200 is 512.
  const std::uint8_t header[] = {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
  std::copy(std::begin(header), std::end(header), frame.begin());
  // Channels count from 1, so channel 1 lands at index 9, just behind the header, and channel 512
  // at 520, the last byte. Channel 0 would overwrite the header.
  for (auto [channel, level] : channels) frame[8 + channel] = level;
  return frame;
}

// The expected lines show that a frame is reported by its changes alone: the first against all
// zeros, later ones against the last good frame. The malformed datagram takes no frame number and
// does not use up the count of 3.
TEST(DmxmonListenTest, ReportsEachFrameAndEachMalformedDatagramInOrder) {
  ChildProcess monitor({Dmxmon(), "listen", "--address", "127.0.62.1", "--port", "3333", "--count",
                        "3", "--timeout", "5000"});
  ASSERT_TRUE(monitor.Started()) << monitor.Err();
  // UDP keeps nothing for a port that is not yet bound, so sending has to wait until the monitor
  // says it listens.
  ASSERT_TRUE(monitor.WaitForError("listening on 127.0.62.1:3333", kGenerousMs)) << monitor.Err();

  // Port 0 lets the system pick a free port. Port() then gives the number the monitor should print
  // as the sender.
  UdpEndpoint sender("127.0.62.1", 0);
  ASSERT_TRUE(sender.Bound());
  const std::string from = "127.0.62.1:" + std::to_string(sender.Port());
  Bytes shortFrame = Frame({});
  // One byte short of a whole frame, 520 instead of 521, so only the length is wrong.
  shortFrame.pop_back();
  sender.SendTo("127.0.62.1", 3333, Frame({{1, 255}, {512, 9}}));
  sender.SendTo("127.0.62.1", 3333, shortFrame);
  sender.SendTo("127.0.62.1", 3333, Frame({{1, 255}, {2, 7}, {512, 9}}));
  // Channel 1 is left out and so falls from 255 to 0. That must be printed as 1=0, while the
  // unchanged channels 2 and 512 stay unmentioned.
  sender.SendTo("127.0.62.1", 3333, Frame({{2, 7}, {512, 9}}));
  sender.SendTo("127.0.62.1", 3333, Frame({{100, 100}}));  // after the count: not taken

  EXPECT_EQ(monitor.Finish(kGenerousMs), 0) << monitor.Err();
  EXPECT_EQ(monitor.Out(), "frame 1 from " + from + ": 1=255 512=9\n" + "malformed from " + from +
                               ": length 520, expected 521\n" + "frame 2 from " + from +
                               ": 2=7\n" +  //
                               "frame 3 from " + from + ": 1=0\n");
  EXPECT_NE(monitor.Err().find("3 frames, 1 malformed datagram; count reached"), std::string::npos)
      << monitor.Err();
}

TEST(DmxmonListenTest, TimeoutIsAFailureOnlyWhenNothingArrived) {
  // No --port is given, so the message checked below also pins the default port, 3333.
  ChildProcess silent({Dmxmon(), "listen", "--address", "127.0.62.2", "--timeout", "200"});
  EXPECT_EQ(silent.Finish(kGenerousMs), 1);
  EXPECT_NE(silent.Err().find("no datagram arrived on 127.0.62.2:3333 within 200 ms"),
            std::string::npos)
      << silent.Err();
  EXPECT_EQ(silent.Out(), "");

  ChildProcess quiet({Dmxmon(), "listen", "--address", "127.0.62.3", "--timeout", "300"});
  ASSERT_TRUE(quiet.WaitForError("listening on", kGenerousMs)) << quiet.Err();
  UdpEndpoint sender("127.0.62.3", 0);
  // A poll of 5 bytes is no frame, so listen calls it malformed. It still counts as something
  // having arrived, which turns the exit status from 1 into 0.
  sender.SendTo("127.0.62.3", 3333, {'E', 'S', 'P', 'P', 1});
  EXPECT_EQ(quiet.Finish(kGenerousMs), 0) << quiet.Err();
  EXPECT_NE(quiet.Out().find("malformed from 127.0.62.3:"), std::string::npos) << quiet.Out();
  EXPECT_NE(quiet.Err().find("0 frames, 1 malformed datagram; no datagram for 300 ms"),
            std::string::npos)
      << quiet.Err();
}

TEST(DmxmonListenTest, AnAddressInUseIsReported) {
  // Holds the port until the test ends, so the monitor's own bind must fail. That has a status of
  // its own, 3, apart from 1 for silence and 2 for wrong arguments.
  UdpEndpoint holder("127.0.62.4", 3333);
  ASSERT_TRUE(holder.Bound());
  ChildProcess monitor({Dmxmon(), "listen", "--address", "127.0.62.4", "--timeout", "200"});
  EXPECT_EQ(monitor.Finish(kGenerousMs), 3);
  EXPECT_NE(monitor.Err().find("cannot bind to 127.0.62.4:3333"), std::string::npos)
      << monitor.Err();
}

TEST(DmxmonListenTest, ListensOnIpv6) {
  UdpEndpoint sender("::1", 0);
  if (!sender.Bound()) GTEST_SKIP() << "no IPv6 loopback here";
  ChildProcess monitor(
      {Dmxmon(), "listen", "--address", "::1", "--port", "0", "--count", "1", "--timeout", "5000"});
  // Waits for the line's end, not just its beginning, so the port read from it below cannot be cut
  // short.
  ASSERT_TRUE(monitor.WaitForError("\n", kGenerousMs)) << monitor.Err();
  std::smatch listening;
  const std::string err = monitor.Err();
  // With --port 0 the system chooses the port, and the monitor's message is the only place to
  // learn it. IPv6 addresses are printed in brackets.
  ASSERT_TRUE(std::regex_search(err, listening, std::regex(R"(listening on \[::1\]:(\d+))")))
      << err;
  sender.SendTo("::1", static_cast<std::uint16_t>(std::stoi(listening[1])), Frame({{3, 30}}));
  EXPECT_EQ(monitor.Finish(kGenerousMs), 0) << monitor.Err();
  EXPECT_EQ(monitor.Out(), "frame 1 from [::1]:" + std::to_string(sender.Port()) + ": 3=30\n");
}

// The numbers sit just outside what is accepted: 65536 is one past the highest port, and 256 one
// past what the selector's single byte can hold. Port 0 is refused for poll, though listen takes
// it.
TEST(DmxmonUsageTest, WrongArgumentsAreRefused) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{},
                                             {"watch"},
                                             {"listen", "--port", "65536"},
                                             {"listen", "--count", "0"},
                                             {"listen", "--timeout", "soon"},
                                             {"listen", "extra"},
                                             {"poll", "127.0.0.1"},
                                             {"poll", "127.0.0.1", "0"},
                                             {"poll", "127.0.0.1", "5000", "--selector", "256"}}) {
    // args is a copy of the table's row, so the program path can go in front. For the empty row it
    // is then the only element, which keeps args.back() below valid.
    args.insert(args.begin(), Dmxmon());
    ChildProcess run(args);
    EXPECT_EQ(run.Finish(kGenerousMs), 2) << args.back();
    EXPECT_NE(run.Err().find("usage:"), std::string::npos) << run.Err();
  }
}

struct PollCase {
  const char* name;
  const char* address;  // a responder address of its own, for running side by side
  std::vector<std::string> options;
  Bytes expectedPoll;
  std::optional<Bytes> answer;  // none: the responder stays silent
  // In the table, 0 stands only for a well-formed answer of the kind the selector asked for. A
  // wrong kind, a malformed answer and silence all give 1.
  int status;
  const char* out;  // the answer as printed, behind "answer from ADDRESS: "
  const char* err;  // a part of standard error
};

// Test names and failure messages show the case by its name.
void PrintTo(const PollCase& c, std::ostream* os) {
  *os << c.name;
}

const Bytes kAck = {0x45, 0x53, 0x41, 0x50, 0xFF, 0x00};
// 28 bytes: the tag, a stretch of zeros but for the 2 at index 11, and the name from index 14,
// padded with zeros.
const Bytes kReply = {0x45, 0x53, 0x50, 0x52, 0,   0,   0,   0,   0,   0, 0x00, 0x02, 0, 0,
                      'P',  'u',  'l',  't',  'a', 'v', 'i', 'o', 'n', 0, 0,    0,    0, 0};

class DmxmonPollTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(DmxmonPollTest, SendsOnePollAndShowsTheAnswer) {
  const auto& c = GetParam();
  const std::string address = c.address;
  // Bound before dmxmon starts, because the port the system picks goes into its arguments and the
  // poll must find a socket waiting.
  UdpEndpoint responder(address, 0);
  ASSERT_TRUE(responder.Bound());
  std::vector<std::string> args = {Dmxmon(), "poll", address, std::to_string(responder.Port())};
  args.insert(args.end(), c.options.begin(), c.options.end());
  ChildProcess poller(args);
  ASSERT_TRUE(poller.Started()) << poller.Err();

  auto poll = responder.Receive(kGenerousMs);
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->bytes, c.expectedPoll);
  // The answer goes back to the address and port the poll came from, as the poller's own port is
  // not known beforehand.
  if (c.answer) responder.SendTo(poll->address, poll->port, *c.answer);

  EXPECT_EQ(poller.Finish(kGenerousMs), c.status) << poller.Err();
  const std::string from = address + ":" + std::to_string(responder.Port());
  // An empty c.out means nothing at all may be printed, not even the "answer from" prefix.
  EXPECT_EQ(poller.Out(), *c.out ? "answer from " + from + ": " + c.out + "\n" : "");
  // An empty c.err is found in every string, so the cases that succeed put no demand on standard
  // error.
  EXPECT_NE(poller.Err().find(c.err), std::string::npos) << poller.Err();
  // Checked after the poller has exited, when it can send no more.
  EXPECT_TRUE(responder.NothingBeforeAMarker(kGenerousMs)) << "one poll only";
}

// Each row ties a selector to the last byte of the expected poll, 1 when no option is given.
// MalformedReply drops only the final padding zero, so the name can still be shown beside the
// length error.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmxmonPollTest,
    ::testing::Values(
        PollCase{"Reply",
                 "127.0.62.11",
                 {},
                 {'E', 'S', 'P', 'P', 1},
                 kReply,
                 0,
                 "poll reply \"ESPR\" (28 bytes): value 2, node name \"Pultavion\"",
                 ""},
        PollCase{"Acknowledgement",
                 "127.0.62.12",
                 {"--selector", "0"},
                 {'E', 'S', 'P', 'P', 0},
                 kAck,
                 0,
                 "acknowledgement \"ESAP\" (6 bytes)",
                 ""},
        PollCase{"ReplyWhenAskedForAcknowledgement",
                 "127.0.62.13",
                 {"--selector", "0", "--timeout", "3000"},
                 {'E', 'S', 'P', 'P', 0},
                 kReply,
                 1,
                 "poll reply \"ESPR\" (28 bytes): value 2, node name \"Pultavion\"",
                 "selector 0 asks for the acknowledgement, the answer is the poll reply"},
        PollCase{"Garbage",
                 "127.0.62.14",
                 {"--selector", "77"},
                 {'E', 'S', 'P', 'P', 77},
                 Bytes{'E', 'S', 'D'},
                 1,
                 "unexpected answer (3 bytes): tag \"ESD\", expected \"ESAP\" or \"ESPR\"; bytes "
                 "45 53 44",
                 "the answer is something else"},
        PollCase{"MalformedReply",
                 "127.0.62.15",
                 {"--timeout", "3000"},
                 {'E', 'S', 'P', 'P', 1},
                 Bytes(kReply.begin(), kReply.end() - 1),
                 1,
                 "poll reply \"ESPR\" (27 bytes): value 2, node name \"Pultavion\"; malformed: "
                 "length 27, expected 28",
                 "is malformed"},
        PollCase{"Silence",
                 "127.0.62.16",
                 {"--timeout", "200"},
                 {'E', 'S', 'P', 'P', 1},
                 std::nullopt,
                 1,
                 "",
                 "within 200 ms"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dmx::test
