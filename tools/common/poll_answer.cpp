#include "tools/common/poll_answer.h"

#include <algorithm>
#include <array>

#include "tools/common/printable_bytes.h"

namespace dmx::tools {
namespace {

constexpr std::size_t kTagLength = 4;
constexpr std::array<std::uint8_t, kTagLength> kPollTag = {'E', 'S', 'P', 'P'};
constexpr std::array<std::uint8_t, kTagLength> kAckTag = {'E', 'S', 'A', 'P'};
constexpr std::array<std::uint8_t, kTagLength> kReplyTag = {'E', 'S', 'P', 'R'};

constexpr std::size_t kValueOffset = 10;
constexpr std::size_t kNameOffset = 14;
constexpr std::size_t kNameLength = 9;

bool HasTag(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, kTagLength>& tag) {
  // The size test must come first, because std::equal reads four bytes without checking that they
  // exist.
  return bytes.size() >= kTagLength && std::equal(tag.begin(), tag.end(), bytes.begin());
}

void CheckLength(std::span<const std::uint8_t> bytes, std::size_t expected, ProblemList& problems) {
  if (bytes.size() != expected) {
    problems.push_back("length " + std::to_string(bytes.size()) + ", expected " +
                       std::to_string(expected));
  }
}

void CheckByte(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint8_t expected,
               ProblemList& problems) {
  // An offset past the end is passed over: CheckLength has already reported the short answer, and
  // one finding per absent byte would bury that.
  if (offset < bytes.size() && bytes[offset] != expected) {
    problems.push_back("byte " + std::to_string(offset) + " is " + HexByte(bytes[offset]) +
                       ", expected " + HexByte(expected));
  }
}

void DecodeAcknowledgement(std::span<const std::uint8_t> bytes, PollAnswer& answer) {
  answer.kind = AnswerKind::kAcknowledgement;
  CheckLength(bytes, kAcknowledgementLength, answer.problems);
  CheckByte(bytes, 4, 0xFF, answer.problems);
  CheckByte(bytes, 5, 0x00, answer.problems);
}

void DecodePollReply(std::span<const std::uint8_t> bytes, PollAnswer& answer) {
  answer.kind = AnswerKind::kPollReply;
  CheckLength(bytes, kPollReplyLength, answer.problems);
  // Every byte outside the value and the name is zero.
  for (std::size_t offset = kTagLength; offset < kPollReplyLength; ++offset) {
    // Exempts offsets 10 to 11 and 14 to 22, which leaves 4 to 9, 12 to 13 and 23 to 27 to be
    // checked for zero.
    const bool field = offset == kValueOffset || offset == kValueOffset + 1 ||
                       (offset >= kNameOffset && offset < kNameOffset + kNameLength);
    if (!field) CheckByte(bytes, offset, 0x00, answer.problems);
  }
  // Both bytes are needed; an answer of 11 bytes leaves `value` at 0.
  if (bytes.size() >= kValueOffset + 2) {
    // High byte first: 0x12 0x34 gives 0x1234, which is 4660. The bytes are widened to int before
    // the shift, so no bits are lost.
    answer.value = static_cast<std::uint16_t>(bytes[kValueOffset] << 8 | bytes[kValueOffset + 1]);
  }
  if (bytes.size() > kNameOffset) {
    // A name that is cut short is taken as far as it goes: an answer of 20 bytes yields 20 - 14 =
    // 6 bytes of it.
    auto name = bytes.subspan(kNameOffset, std::min(kNameLength, bytes.size() - kNameOffset));
    // The name has no length byte; a shorter one would be padded with zero bytes.
    while (!name.empty() && name.back() == 0) name = name.first(name.size() - 1);
    // Only trailing zeros are gone; one inside the name shows as \x00.
    answer.nodeName = PrintableBytes(name);
  }
}

}  // namespace

std::vector<std::uint8_t> BuildPoll(std::uint8_t selector) {
  std::vector<std::uint8_t> poll(kPollTag.begin(), kPollTag.end());
  poll.push_back(selector);
  return poll;
}

PollAnswer DecodePollAnswer(std::span<const std::uint8_t> bytes) {
  PollAnswer answer;
  // Set before decoding, whatever the kind, since the description depends on it.
  answer.length = bytes.size();
  if (HasTag(bytes, kAckTag)) {
    DecodeAcknowledgement(bytes, answer);
  } else if (HasTag(bytes, kReplyTag)) {
    DecodePollReply(bytes, answer);
  } else if (bytes.empty()) {
    answer.problems.push_back("empty datagram");
  } else {
    // first() must not ask for more bytes than there are, hence the minimum for answers of 1 to 3
    // bytes.
    const auto tag = bytes.first(std::min(kTagLength, bytes.size()));
    answer.problems.push_back("tag \"" + PrintableBytes(tag) + "\", expected \"ESAP\" or \"ESPR\"");
    answer.problems.push_back("bytes " + HexDump(bytes, 32));
  }
  return answer;
}

std::string DescribePollAnswer(const PollAnswer& answer) {
  const std::string size = " (" + std::to_string(answer.length) + " bytes)";
  std::string text;
  switch (answer.kind) {
    case AnswerKind::kAcknowledgement:
      text = "acknowledgement \"ESAP\"" + size;
      break;
    case AnswerKind::kPollReply:
      text = "poll reply \"ESPR\"" + size;
      // Only the fields the answer is long enough to hold.
      if (answer.length >= kValueOffset + 2) text += ": value " + std::to_string(answer.value);
      // The same condition as in DecodePollReply. A length above 14 also satisfies the test for
      // the value, so the leading comma has text before it.
      if (answer.length > kNameOffset) text += ", node name \"" + answer.nodeName + "\"";
      break;
    case AnswerKind::kUnexpected:
      text = "unexpected answer" + size;
      break;
  }
  if (!answer.problems.empty()) {
    // For an unexpected answer the problems are the description itself; for a recognised kind they
    // are an addition to it.
    text += answer.kind == AnswerKind::kUnexpected ? ": " : "; malformed: ";
    text += JoinProblems(answer.problems);
  }
  return text;
}

AnswerKind ExpectedAnswer(std::uint8_t selector) {
  // Only 0 asks for the acknowledgement; the other 255 selectors expect a poll reply.
  return selector == 0 ? AnswerKind::kAcknowledgement : AnswerKind::kPollReply;
}

}  // namespace dmx::tools
