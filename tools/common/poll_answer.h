// The poll "ESPP" and the two answers it can get: the 6-byte acknowledgement "ESAP" (reply
// selector 0) and the 28-byte poll reply "ESPR" carrying a 16-bit value and the node name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/common/problem_list.h"

namespace dmx::tools {

inline constexpr std::size_t kAcknowledgementLength = 6;
inline constexpr std::size_t kPollReplyLength = 28;

// "ESPP" followed by the reply selector.
std::vector<std::uint8_t> BuildPoll(std::uint8_t selector);

enum class AnswerKind { kAcknowledgement, kPollReply, kUnexpected };

struct PollAnswer {
  AnswerKind kind = AnswerKind::kUnexpected;
  std::uint16_t value = 0;  // poll reply, offsets 10..11, high byte first
  std::string nodeName;     // poll reply, offset 14, 9 bytes, trailing zero bytes left off
  ProblemList problems;     // empty: well formed
  std::size_t length = 0;
};

PollAnswer DecodePollAnswer(std::span<const std::uint8_t> answer);

// One line for a person: what the answer is, its fields, and what is wrong with it.
std::string DescribePollAnswer(const PollAnswer& answer);

// The kind of answer a poll with this selector asks for.
AnswerKind ExpectedAnswer(std::uint8_t selector);

}  // namespace dmx::tools
