// The live view fits the terminal and shows every channel.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tools/dmxmon/live_view.h"

namespace dmx::mon {
namespace {

std::string WithoutEscapes(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
}

class LiveViewWidthTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LiveViewWidthTest, EveryLineFitsAndAllLevelsAppearInChannelOrder) {
  const std::size_t width = GetParam();
  LiveViewContent content;
  content.listening = "127.0.0.1:3333";
  content.sender = "127.0.0.1:40000";
  content.frames = 12;
  for (std::size_t i = 0; i < kChannelCount; ++i) content.levels[i] = static_cast<std::uint8_t>(i);
  content.problems.push_back("malformed from 127.0.0.1:40000: " + std::string(300, 'x'));

  std::istringstream lines(WithoutEscapes(RenderLiveView(content, width)));
  std::string line;
  std::size_t channel = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), width) << line;
    std::smatch row;
    if (!std::regex_match(line, row, std::regex(" *([0-9]+):((?: [0-9A-F]{2})+)"))) continue;
    EXPECT_EQ(std::stoul(row[1]), channel + 1);
    std::istringstream cells(row[2]);
    std::string cell;
    while (cells >> cell) {
      ASSERT_LT(channel, kChannelCount);
      EXPECT_EQ(std::stoul(cell, nullptr, 16), channel % 256) << "channel " << channel + 1;
      ++channel;
    }
  }
  EXPECT_EQ(channel, kChannelCount);
}

INSTANTIATE_TEST_SUITE_P(Widths, LiveViewWidthTest, ::testing::Values(28, 80, 100, 132, 300));

}  // namespace
}  // namespace dmx::mon
