// The line written for each frame: who sent it and which channels changed.
#include <gtest/gtest.h>

#include "tools/common/frame_report.h"

namespace dmx::test {
namespace {

tools::Levels With(std::initializer_list<std::pair<std::size_t, std::uint8_t>> channels) {
  tools::Levels levels{};
  for (auto [channel, level] : channels) levels[channel - 1] = level;
  return levels;
}

TEST(FrameReportTest, FirstFrameListsTheChannelsThatAreNotZero) {
  tools::Levels first = With({{1, 255}, {200, 1}, {512, 9}});
  EXPECT_EQ(tools::DescribeChanges(nullptr, first), "1=255 200=1 512=9");
  EXPECT_EQ(tools::FrameLine(1, "127.0.0.1:5000", nullptr, first),
            "frame 1 from 127.0.0.1:5000: 1=255 200=1 512=9");
  EXPECT_EQ(tools::FrameLine(1, "[::1]:5000", nullptr, tools::Levels{}),
            "frame 1 from [::1]:5000: (all zero)");
}

TEST(FrameReportTest, LaterFramesListWhatChangedIncludingFallsToZero) {
  tools::Levels before = With({{1, 255}, {2, 10}, {512, 9}});
  tools::Levels after = With({{1, 255}, {2, 11}, {3, 4}});
  EXPECT_EQ(tools::DescribeChanges(&before, after), "2=11 3=4 512=0");
  EXPECT_EQ(tools::FrameLine(7, "h:1", &before, before), "frame 7 from h:1: (no change)");
}

}  // namespace
}  // namespace dmx::test
