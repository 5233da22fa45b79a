// Decoding what a polled plug-in answers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tools/common/poll_answer.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A well-formed acknowledgement: the tag "ESAP", the marker 0xFF at byte 4 and a closing zero, 6
// bytes in all.
const Bytes kAck = {0x45, 0x53, 0x41, 0x50, 0xFF, 0x00};
// A well-formed reply of 28 bytes: the tag "ESPR", zero filler, the value in bytes 10 and 11 with
// the high byte first (0x00 0x02 is 2), two more zeros, then the node name from byte 14, padded
// with zeros.
const Bytes kReply = {0x45, 0x53, 0x50, 0x52, 0,   0,   0,   0,   0,   0, 0x00, 0x02, 0, 0,
                      'P',  'u',  'l',  't',  'a', 'v', 'i', 'o', 'n', 0, 0,    0,    0, 0};

// Takes the bytes by value, so the shared constants stay intact for the other cases.
Bytes Changed(Bytes bytes, const std::function<void(Bytes&)>& change) {
  change(bytes);
  return bytes;
}

TEST(PollTest, IsTheTagFollowedByTheSelector) {
  EXPECT_EQ(tools::BuildPoll(0), (Bytes{'E', 'S', 'P', 'P', 0}));
  EXPECT_EQ(tools::BuildPoll(200), (Bytes{'E', 'S', 'P', 'P', 200}));
  EXPECT_EQ(tools::ExpectedAnswer(0), tools::AnswerKind::kAcknowledgement);
  EXPECT_EQ(tools::ExpectedAnswer(1), tools::AnswerKind::kPollReply);
  EXPECT_EQ(tools::ExpectedAnswer(255), tools::AnswerKind::kPollReply);
}

struct AnswerCase {
  const char* name;
  Bytes answer;
  tools::AnswerKind kind;
  std::uint16_t value;
  const char* nodeName;
  const char* description;
};

// Test names and failure messages show the case by its name.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class PollAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PollAnswerTest, IsDecoded) {
  const auto& c = GetParam();
  tools::PollAnswer answer = tools::DecodePollAnswer(c.answer);
  EXPECT_EQ(answer.kind, c.kind);
  EXPECT_EQ(answer.value, c.value);
  EXPECT_EQ(answer.nodeName, c.nodeName);
  EXPECT_EQ(tools::DescribePollAnswer(answer), c.description);
}

constexpr auto kAckKind = tools::AnswerKind::kAcknowledgement;
constexpr auto kReplyKind = tools::AnswerKind::kPollReply;
constexpr auto kOther = tools::AnswerKind::kUnexpected;

// The tag alone decides the kind: an acknowledgement of the wrong length is still one, with the
// fault added after "malformed", while a wrong or partial tag makes the answer unexpected and its
// bytes are dumped. A truncated reply yields what did arrive: 12 bytes still hold the value 2, 18
// bytes also the name's first four letters "Pult", and the bare tag neither, so the text leaves
// both out. A name ends at its first zero, and a long dump is cut off with "...".
INSTANTIATE_TEST_SUITE_P(
    Cases, PollAnswerTest,
    ::testing::Values(
        AnswerCase{"Acknowledgement", kAck, kAckKind, 0, "", "acknowledgement \"ESAP\" (6 bytes)"},
        AnswerCase{"PollReply", kReply, kReplyKind, 2, "Pultavion",
                   "poll reply \"ESPR\" (28 bytes): value 2, node name \"Pultavion\""},
        AnswerCase{"AckWrongMarker", Changed(kAck, [](Bytes& b) { b[4] = 0; }), kAckKind, 0, "",
                   "acknowledgement \"ESAP\" (6 bytes); malformed: byte 4 is 0x00, expected 0xFF"},
        AnswerCase{"AckShort", Changed(kAck, [](Bytes& b) { b.pop_back(); }), kAckKind, 0, "",
                   "acknowledgement \"ESAP\" (5 bytes); malformed: length 5, expected 6"},
        AnswerCase{"AckLong", Changed(kAck, [](Bytes& b) { b.push_back(1); }), kAckKind, 0, "",
                   "acknowledgement \"ESAP\" (7 bytes); malformed: length 7, expected 6"},
        // High byte first: 0x01 0x02 is 258, not 513.
        AnswerCase{"ValueHighByteFirst", Changed(kReply, [](Bytes& b) { b[10] = 1; }), kReplyKind,
                   258, "Pultavion",
                   "poll reply \"ESPR\" (28 bytes): value 258, node name \"Pultavion\""},
        AnswerCase{"ReplyNonZeroFiller",
                   Changed(kReply, [](Bytes& b) { b[4] = 9, b[13] = 1, b[27] = 0xAA; }), kReplyKind,
                   2, "Pultavion",
                   "poll reply \"ESPR\" (28 bytes): value 2, node name \"Pultavion\"; malformed: "
                   "byte 4 is 0x09, expected 0x00; byte 13 is 0x01, expected 0x00; byte 27 is "
                   "0xAA, expected 0x00"},
        AnswerCase{"ReplyPaddedName",
                   Changed(kReply,
                           [](Bytes& b) { b[18] = 0, b[19] = 0, b[20] = 0, b[21] = 0, b[22] = 0; }),
                   kReplyKind, 2, "Pult",
                   "poll reply \"ESPR\" (28 bytes): value 2, node name \"Pult\""},
        AnswerCase{"ReplyTruncatedInName", Changed(kReply, [](Bytes& b) { b.resize(18); }),
                   kReplyKind, 2, "Pult",
                   "poll reply \"ESPR\" (18 bytes): value 2, node name \"Pult\"; malformed: length "
                   "18, expected 28"},
        AnswerCase{"ReplyTagOnly", Bytes{'E', 'S', 'P', 'R'}, kReplyKind, 0, "",
                   "poll reply \"ESPR\" (4 bytes); malformed: length 4, expected 28"},
        AnswerCase{"ReplyEndingBeforeName", Changed(kReply, [](Bytes& b) { b.resize(12); }),
                   kReplyKind, 2, "",
                   "poll reply \"ESPR\" (12 bytes): value 2; malformed: length 12, expected 28"},
        AnswerCase{"EchoedPoll", Bytes{'E', 'S', 'P', 'P', 1}, kOther, 0, "",
                   "unexpected answer (5 bytes): tag \"ESPP\", expected \"ESAP\" or \"ESPR\"; "
                   "bytes 45 53 50 50 01"},
        AnswerCase{"LowerCaseTag", Changed(kAck, [](Bytes& b) { b[0] = 'e'; }), kOther, 0, "",
                   "unexpected answer (6 bytes): tag \"eSAP\", expected \"ESAP\" or \"ESPR\"; "
                   "bytes 65 53 41 50 FF 00"},
        AnswerCase{"Short", Bytes{'E', 'S'}, kOther, 0, "",
                   "unexpected answer (2 bytes): tag \"ES\", expected \"ESAP\" or \"ESPR\"; bytes "
                   "45 53"},
        AnswerCase{"Empty", Bytes{}, kOther, 0, "", "unexpected answer (0 bytes): empty datagram"},
        AnswerCase{"LongGarbage", Bytes(40, 0x41), kOther, 0, "",
                   "unexpected answer (40 bytes): tag \"AAAA\", expected \"ESAP\" or \"ESPR\"; "
                   "bytes 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
                   "41 41 41 41 41 41 41 41 ..."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PollAnswerTest, NodeNameBytesThatAreNotTextAreShownEscaped) {
  Bytes reply = kReply;
  reply[14] = 0x01;
  reply[15] = '"';
  tools::PollAnswer answer = tools::DecodePollAnswer(reply);
  EXPECT_EQ(answer.nodeName, "\\x01\\\"ltavion");
}

}  // namespace
}  // namespace dmx::test
