// What the monitor accepts as a frame, and what it says about everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "tools/common/frame_check.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes GoodFrame() {
  // Sized first, then the header written: g++ 12 at -O3 warns (-Warray-bounds) on growing a
  // vector made from a list.
  Bytes frame(tools::kFrameLength, 0);
  const std::uint8_t header[] = {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
  std::copy(std::begin(header), std::end(header), frame.begin());
  return frame;
}

// Each call changes a fresh frame, so cases cannot affect one another.
Bytes FrameWith(const std::function<void(Bytes&)>& change) {
  Bytes frame = GoodFrame();
  change(frame);
  return frame;
}

TEST(FrameCheckTest, AcceptsAFrameAndTakesItsLevelsInChannelOrder) {
  Bytes frame = GoodFrame();
  frame[9] = 255;  // channel 1
  frame[10] = 1;   // channel 2
  frame[520] = 7;  // channel 512
  tools::FrameCheck check = tools::CheckFrame(frame);
  ASSERT_TRUE(check.valid) << check.problem;
  EXPECT_EQ(check.levels[0], 255);
  EXPECT_EQ(check.levels[1], 1);
  EXPECT_EQ(check.levels[2], 0);
  EXPECT_EQ(check.levels[511], 7);
  EXPECT_TRUE(check.problem.empty());
}

// The name becomes part of the test's name, so it must be unique in the list and made of letters,
// digits and underscores. The problem is the whole expected message, not an excerpt.
struct BadCase {
  const char* name;
  Bytes datagram;
  const char* problem;
};

// Test names and failure messages show the case by its name.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedFrameTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedFrameTest, IsRejectedWithWhatIsWrong) {
  tools::FrameCheck check = tools::CheckFrame(GetParam().datagram);
  EXPECT_FALSE(check.valid);
  EXPECT_EQ(check.problem, GetParam().problem);
}

// A short datagram is judged only on the bytes it has: "ESD" agrees with the tag so far and gets
// the length message alone, while "X" is also reported as a wrong tag. The five bytes of the poll
// are faulted at byte 4, but bytes 5 to 8 are not mentioned. In a quoted tag, bytes that do not
// print appear as \x and two hex digits, and a quote gets a backslash, so 0x0A shows as \x0A and
// cannot break the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFrameTest,
    ::testing::Values(
        BadCase{"Empty", {}, "empty datagram"},
        BadCase{"OneShort", FrameWith([](Bytes& f) { f.pop_back(); }), "length 520, expected 521"},
        BadCase{"OneLong", FrameWith([](Bytes& f) { f.push_back(0); }), "length 522, expected 521"},
        BadCase{"HeaderOnly", FrameWith([](Bytes& f) { f.resize(9); }), "length 9, expected 521"},
        // A truncated tag that starts right is only too short.
        BadCase{"ThreeBytesOfTag", {'E', 'S', 'D'}, "length 3, expected 521"},
        BadCase{"OneWrongByte", {'X'}, "length 1, expected 521; tag \"X\", expected \"ESDD\""},
        BadCase{"Poll",
                {'E', 'S', 'P', 'P', 1},
                "length 5, expected 521; tag \"ESPP\", expected \"ESDD\"; byte 4 is 0x01, "
                "expected 0x00"},
        BadCase{"FirstTagByte", FrameWith([](Bytes& f) { f[0] = 'X'; }),
                "tag \"XSDD\", expected \"ESDD\""},
        BadCase{"LastTagByte", FrameWith([](Bytes& f) { f[3] = 'P'; }),
                "tag \"ESDP\", expected \"ESDD\""},
        BadCase{"LowerCaseTag",
                FrameWith([](Bytes& f) { f[0] = 'e', f[1] = 's', f[2] = 'd', f[3] = 'd'; }),
                "tag \"esdd\", expected \"ESDD\""},
        BadCase{"UnprintableTag",
                FrameWith([](Bytes& f) { f[0] = 0x00, f[1] = 0xFF, f[2] = '\n', f[3] = '"'; }),
                "tag \"\\x00\\xFF\\x0A\\\"\", expected \"ESDD\""},
        BadCase{"Byte4", FrameWith([](Bytes& f) { f[4] = 0x80; }), "byte 4 is 0x80, expected 0x00"},
        BadCase{"Byte5", FrameWith([](Bytes& f) { f[5] = 0x00; }), "byte 5 is 0x00, expected 0x01"},
        BadCase{"Byte6", FrameWith([](Bytes& f) { f[6] = 0x02; }), "byte 6 is 0x02, expected 0x01"},
        BadCase{"CountLowByte", FrameWith([](Bytes& f) { f[7] = 0x01; }),
                "byte 7 (channel count, low byte) is 0x01, expected 0x00"},
        BadCase{"CountHighByte", FrameWith([](Bytes& f) { f[8] = 0x01; }),
                "byte 8 (channel count, high byte) is 0x01, expected 0x02"},
        // 512 written high byte first, as in the poll reply.
        BadCase{"CountHighByteFirst", FrameWith([](Bytes& f) { f[7] = 0x02, f[8] = 0x00; }),
                "byte 7 (channel count, low byte) is 0x02, expected 0x00; byte 8 (channel "
                "count, high byte) is 0x00, expected 0x02"},
        BadCase{"WrongLengthAndHeader", FrameWith([](Bytes& f) { f.resize(100), f[6] = 0; }),
                "length 100, expected 521; byte 6 is 0x00, expected 0x01"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dmx::test
