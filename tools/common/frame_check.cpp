#include "tools/common/frame_check.h"

#include <algorithm>

#include "tools/common/printable_bytes.h"
#include "tools/common/problem_list.h"

namespace dmx::tools {
namespace {

// The last two bytes are the channel count: 0x00 + 0x02 * 256 = 512. HeaderByteName relies on
// their offsets, 7 and 8.
constexpr std::array<std::uint8_t, kFrameHeaderLength> kHeader = {0x45, 0x53, 0x44, 0x44, 0x00,
                                                                  0x01, 0x01, 0x00, 0x02};
constexpr std::size_t kTagLength = 4;

const char* HeaderByteName(std::size_t offset) {
  switch (offset) {
    case 7:
      return " (channel count, low byte)";
    case 8:
      return " (channel count, high byte)";
    default:
      return "";
  }
}

}  // namespace

FrameCheck CheckFrame(std::span<const std::uint8_t> datagram) {
  FrameCheck check;
  if (datagram.empty()) {
    check.problem = "empty datagram";
    return check;
  }

  // Everything wrong is reported at once: a person looking at a broken sender wants the whole
  // picture, not the first symptom.
  ProblemList problems;
  if (datagram.size() != kFrameLength) {
    problems.push_back("length " + std::to_string(datagram.size()) + ", expected " +
                       std::to_string(kFrameLength));
  }
  // A datagram under 4 bytes is compared as far as it goes: "ES" alone is reported for its length,
  // not its tag.
  const auto tag = datagram.first(std::min(kTagLength, datagram.size()));
  if (!std::equal(tag.begin(), tag.end(), kHeader.begin())) {
    problems.push_back("tag \"" + PrintableBytes(tag) + "\", expected \"ESDD\"");
  }
  for (std::size_t offset = kTagLength; offset < kFrameHeaderLength && offset < datagram.size();
       ++offset) {
    if (datagram[offset] != kHeader[offset]) {
      problems.push_back("byte " + std::to_string(offset) + HeaderByteName(offset) + " is " +
                         HexByte(datagram[offset]) + ", expected " + HexByte(kHeader[offset]));
    }
  }

  if (!problems.empty()) {
    check.problem = JoinProblems(problems);
    return check;
  }
  check.valid = true;
  // The length is known to be 9 + 512 = 521 here, so the copy fills `levels` exactly and cannot
  // run past it.
  std::copy(datagram.begin() + kFrameHeaderLength, datagram.end(), check.levels.begin());
  return check;
}

}  // namespace dmx::tools
