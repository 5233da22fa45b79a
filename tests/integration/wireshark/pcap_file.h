// A capture file of UDP datagrams over IPv4, in the classic pcap format with raw IP packets, for
// a test to hand to tshark.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace dmx::test {

using Ipv4Address = std::array<std::uint8_t, 4>;

struct UdpDatagram {
  Ipv4Address from;
  std::uint16_t fromPort;
  Ipv4Address to;
  std::uint16_t toPort;
  std::vector<std::uint8_t> payload;
};

// False when the file cannot be written.
bool WritePcap(const std::filesystem::path& file, std::span<const UdpDatagram> datagrams);

}  // namespace dmx::test
