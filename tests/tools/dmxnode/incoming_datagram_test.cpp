#include "tools/dmxnode/incoming_datagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sized first, then the header copied in: growing a list-initialised vector makes g++ 12 at -O3
// warn about a copy it cannot rule out.
Bytes Frame(std::uint8_t channel1) {
  constexpr std::uint8_t kHeader[] = {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
  // The 9 header bytes and 512 levels make 521 bytes, so index 9 is channel 1.
  Bytes frame(521, 0);
  std::copy(std::begin(kHeader), std::end(kHeader), frame.begin());
  frame[9] = channel1;
  return frame;
}

// One byte short, 520 instead of 521, with an intact header, so the length alone is wrong.
Bytes ShortFrame() {
  Bytes frame = Frame(1);
  frame.pop_back();
  return frame;
}

// A 28-byte poll answer; its node name starts at index 14 and ends at the first zero.
const Bytes kReply = {0x45, 0x53, 0x50, 0x52, 0,   0,   0,   0,   0,   0, 0x00, 0x02, 0, 0,
                      'P',  'u',  'l',  't',  'a', 'v', 'i', 'o', 'n', 0, 0,    0,    0, 0};

struct SortCase {
  const char* name;
  Bytes bytes;
  bool accepted;
  bool polled;
  dmxnode::DatagramKind kind;
  const char* problem;  // kMalformed: the start of what is wrong
};

// GoogleTest finds this by overload and prints the case's name in a failure instead of its raw
// bytes.
void PrintTo(const SortCase& c, std::ostream* os) {
  *os << c.name;
}

class SortDatagramTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortDatagramTest, SortsByWhatItIsAndWhoSentIt) {
  const auto& c = GetParam();
  dmxnode::IncomingDatagram datagram = dmxnode::SortDatagram(c.bytes, c.accepted, c.polled);
  EXPECT_EQ(datagram.kind, c.kind);
  if (c.kind == dmxnode::DatagramKind::kFrame) {
    EXPECT_EQ(datagram.frame.levels[0], c.bytes[9]);
  }
  if (c.kind == dmxnode::DatagramKind::kMalformed) {
    EXPECT_EQ(datagram.frame.problem.rfind(c.problem, 0), 0u) << datagram.frame.problem;
  }
  if (c.kind == dmxnode::DatagramKind::kPollAnswer) {
    EXPECT_EQ(datagram.answer.nodeName, "Pultavion");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortDatagramTest,
    ::testing::Values(
        SortCase{"Frame", Frame(200), true, false, dmxnode::DatagramKind::kFrame, ""},
        SortCase{"FrameFromThePolledHost", Frame(7), true, true, dmxnode::DatagramKind::kFrame, ""},
        SortCase{"FrameFromAStranger", Frame(200), false, false, dmxnode::DatagramKind::kIgnored,
                 ""},
        SortCase{"AnswerFromAStranger", kReply, false, true, dmxnode::DatagramKind::kIgnored, ""},
        SortCase{"ShortFrame", ShortFrame(), true, false, dmxnode::DatagramKind::kMalformed,
                 "length 520, expected 521"},
        SortCase{"AnswerFromThePolledHost", kReply, true, true, dmxnode::DatagramKind::kPollAnswer,
                 ""},
        SortCase{"AnswerFromAHostNotPolled", kReply, true, false, dmxnode::DatagramKind::kMalformed,
                 "length 28, expected 521; tag \"ESPR\""},
        SortCase{"PollFromThePolledHost", Bytes{'E', 'S', 'P', 'P', 1}, true, true,
                 dmxnode::DatagramKind::kMalformed,
                 "length 5, expected 521; tag \"ESPP\", expected \"ESDD\""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dmx::test
