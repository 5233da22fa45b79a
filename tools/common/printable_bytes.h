// Bytes from the wire as text a person can read in one line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dmx::tools {

// Printable ASCII as it is, `"` and `\` escaped, every other byte as \xNN.
std::string PrintableBytes(std::span<const std::uint8_t> bytes);

// "0x0A": one byte in hexadecimal.
std::string HexByte(std::uint8_t byte);

// "45 53 50 50 ...": at most `limit` bytes in hexadecimal, "..." when there were more.
std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t limit);

}  // namespace dmx::tools
