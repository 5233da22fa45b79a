// Answers to datagrams arriving at the plug-in's socket.
#include <random>

#include "netout/poll_responder.h"
#include "tests/netout/net_fixture.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected answers are written out byte by byte and not taken from the plug-in's constants, so
// a change to those is noticed.
const Bytes kAck = {0x45, 0x53, 0x41, 0x50, 0xFF, 0x00};
// 28 bytes: the tag "ESPR", six zeros, the value 2 high byte first, two zeros, the nine letters of
// the node name and five zeros.
const Bytes kReply = {0x45, 0x53, 0x50, 0x52, 0,   0,   0,   0,   0,   0, 0x00, 0x02, 0, 0,
                      'P',  'u',  'l',  't',  'a', 'v', 'i', 'o', 'n', 0, 0,    0,    0, 0};

struct DatagramCase {
  const char* name;
  Bytes datagram;
  // Without a value the datagram must be met with silence.
  std::optional<Bytes> answer;
};

// No driver is made and nothing is enabled here: Socket() creates the main form with its socket,
// and that is enough for polls to be answered.
class PollResponderTest : public NetFixture, public ::testing::WithParamInterface<DatagramCase> {};

TEST_P(PollResponderTest, AnswersPollsOnly) {
  const auto& c = GetParam();
  Socket().Deliver(c.datagram);
  if (c.answer) {
    ASSERT_EQ(Socket().replies.size(), 1u);
    EXPECT_EQ(Socket().replies[0], *c.answer);
  } else {
    EXPECT_TRUE(Socket().replies.empty());
  }
  EXPECT_TRUE(Socket().sent.empty());  // answers never go to the remote host
}

// The first four bytes must be exactly "ESPP", in capitals and at the very start. The fifth
// selects the answer: 0 gives the acknowledgement, any other value the poll reply. A missing fifth
// byte counts as 0, and further bytes change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollResponderTest,
    ::testing::Values(
        DatagramCase{"AckForSelectorZero", {'E', 'S', 'P', 'P', 0}, kAck},
        DatagramCase{"ReplyForSelectorOne", {'E', 'S', 'P', 'P', 1}, kReply},
        DatagramCase{"ReplyForAnySelectorWithMore", {'E', 'S', 'P', 'P', 0xFF, 1, 2, 3}, kReply},
        DatagramCase{"AckWithTrailingBytes", {'E', 'S', 'P', 'P', 0, 9, 9}, kAck},
        DatagramCase{"FourBytePollReadsAZeroSelector", {'E', 'S', 'P', 'P'}, kAck},
        DatagramCase{"ThreeBytes", {'E', 'S', 'P'}, std::nullopt},
        DatagramCase{"Empty", {}, std::nullopt}, DatagramCase{"OneByte", {'E'}, std::nullopt},
        DatagramCase{"PollReplyTag", {'E', 'S', 'P', 'R', 1}, std::nullopt},
        DatagramCase{"FrameTag", {'E', 'S', 'D', 'D', 0, 1, 1, 0, 2}, std::nullopt},
        DatagramCase{"LowerCase", {'e', 's', 'p', 'p', 1}, std::nullopt},
        DatagramCase{"ZeroFirst", {0, 'E', 'S', 'P', 'P'}, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(NetFixture, PollReplyFieldIsTwoHighByteFirst) {
  EXPECT_EQ(netout::kPollReply[10], 0x00);
  EXPECT_EQ(netout::kPollReply[11], 0x02);
  EXPECT_EQ(Bytes(netout::kPollReply.begin(), netout::kPollReply.end()), kReply);
}

// Datagrams of every length up to 2000 bytes with random content: only polls are answered.
TEST_F(NetFixture, RandomDatagramsOfEveryLength) {
  // The fixed seed gives the same datagrams in each run, so a failing length can be reproduced.
  std::mt19937 random(12345);
  std::size_t polls = 0;
  for (std::size_t length = 0; length <= 2000; ++length) {
    Bytes datagram(length);
    for (auto& b : datagram) b = static_cast<std::uint8_t>(random());
    // Random bytes would practically never spell the tag, so every seventh length gets it written
    // in: 7, 14 and so on up to 1995.
    if (length >= 4 && length % 7 == 0) {
      std::copy_n("ESPP", 4, datagram.begin());
    }
    // Looks at the bytes themselves, so a tag that came up by chance would be counted as a poll
    // too.
    bool isPoll = length >= 4 && std::equal(datagram.begin(), datagram.begin() + 4, "ESPP");
    std::size_t before = Socket().replies.size();
    Socket().Deliver(datagram);
    ASSERT_EQ(Socket().replies.size(), before + (isPoll ? 1 : 0)) << length;
    if (isPoll) {
      ++polls;
      const Bytes& answer = Socket().replies.back();
      // The length is tested first, because a datagram of four bytes has no byte 4 to read.
      EXPECT_EQ(answer, (length == 4 || datagram[4] == 0) ? kAck : kReply) << length;
    }
  }
  // Guards against a loop that tests no polls: the stamped lengths alone make 285 (1995 / 7).
  EXPECT_GT(polls, 200u);
}

TEST_F(NetFixture, PollIsAnsweredWhileSendingIsDisabled) {
  auto& driver = NewDriver();
  Socket().failState = base::RuntimeError(platform::socket_error::kSocketError, "state");
  driver.Enable();  // the failed state read leaves the socket open, sending disabled
  ASSERT_FALSE(module.SendEnabled);
  ASSERT_TRUE(Socket().open);
  Socket().Deliver({'E', 'S', 'P', 'P', 1});
  EXPECT_EQ(Socket().replies.size(), 1u);
}

// `length` is one less than the number of characters wanted: 0 asks for one character and -1 for
// none.
struct BytesCase {
  Bytes data;
  std::int32_t offset;
  std::int32_t length;
  std::optional<std::string> result;  // nullopt: error 9
};

// Lets GoogleTest name a failing case by its numbers instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const BytesCase& c) {
  return out << c.data.size() << " bytes, offset " << c.offset << ", length " << c.length;
}

class GetStringFromBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(GetStringFromBytesTest, ReturnsLengthPlusOneCharacters) {
  const auto& c = GetParam();
  if (c.result) {
    EXPECT_EQ(netout::frmMain::GetStringFromBytes(c.data, c.offset, c.length), *c.result);
  } else {
    try {
      netout::frmMain::GetStringFromBytes(c.data, c.offset, c.length);
      ADD_FAILURE() << "no error";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), 9);
    }
  }
}

// From three bytes at offset 0, length 2 returns all of them, while length 3 wants a fourth and
// gives error 9. Empty data fails even with length 0, which still asks for one character. The
// expected "\0\xFF" is given its size, since a plain literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(Cases, GetStringFromBytesTest,
                         ::testing::Values(BytesCase{{0x41, 0x42, 0x43}, 0, 2, "ABC"},
                                           BytesCase{{0x41, 0x42, 0x43}, 0, 3, std::nullopt},
                                           BytesCase{{0x41, 0x42, 0x43}, 0, -1, ""},
                                           BytesCase{{0x41, 0x42, 0x43}, 1, 1, "BC"},
                                           BytesCase{{0x41, 0x42, 0x43}, -1, 1, std::nullopt},
                                           BytesCase{{}, 0, 0, std::nullopt},
                                           BytesCase{{0x00, 0xFF}, 0, 1, std::string("\0\xFF", 2)},
                                           BytesCase{{0x41}, INT32_MAX, 0, std::nullopt}));

}  // namespace
}  // namespace dmx::test
