// Answers to polls: a poll "ESPP" with reply selector 0 gets the acknowledgement "ESAP",
// any other selector the 28-byte poll reply "ESPR" naming the node.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dmx::netout {

inline constexpr std::array<std::uint8_t, 6> kAcknowledgement = {0x45, 0x53, 0x41,
                                                                 0x50, 0xFF, 0x00};

// The 16-bit field at offsets 10..11 holds 2, high byte first.
// clang-format off
inline constexpr std::array<std::uint8_t, 28> kPollReply = {
    0x45, 0x53, 0x50, 0x52, 0, 0, 0, 0, 0, 0, (2 & 0x7F00) / 256, 2 & 0xFF, 0, 0,
    'P',  'u',  'l',  't',  'a', 'v', 'i', 'o', 'n', 0, 0, 0, 0, 0};
// clang-format on

std::span<const std::uint8_t> PollAnswer(std::uint8_t replySelector);

}  // namespace dmx::netout
