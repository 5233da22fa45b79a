/*
 * Builds a whole capture in memory and writes it to disk in one go. WritePcap puts down the file
 * header, then for each datagram a record header and the bytes Packet makes of it: an IPv4 header,
 * a UDP header and the payload. Two byte orders meet here: Native writes the pcap fields as the
 * machine holds them, Network16 writes the packet's fields high byte first.
 */
#include "tests/integration/wireshark/pcap_file.h"

#include <fstream>

namespace dmx::test {
namespace {

constexpr std::uint32_t kMagic = 0xA1B2C3D4;
// The link type: each record starts at the IP header, so Packet puts no link-layer header before
// it.
constexpr std::uint32_t kRawIp = 101;
constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kUdpHeader = 8;

using Bytes = std::vector<std::uint8_t>;

// pcap fields are in the writer's byte order, which the magic number tells the reader.
template <typename T>
void Native(Bytes& out, T value) {
  // The type of the value sets how many bytes are written, so callers spell it out:
  // std::uint16_t{2} adds two bytes, a plain 2 would add four.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

// Keeps the low 16 bits only. The IP length must fit in them, so a payload can have at most 65507
// bytes (65535 - 20 - 8).
void Network16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint16_t HeaderChecksum(const std::uint8_t* header) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kIpHeader; i += 2) {
    sum += static_cast<std::uint32_t>(header[i] << 8 | header[i + 1]);
  }
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

Bytes Packet(const UdpDatagram& datagram) {
  Bytes packet;
  const std::size_t udpLength = kUdpHeader + datagram.payload.size();
  packet.push_back(0x45);  // IPv4, five words of header
  packet.push_back(0);
  Network16(packet, kIpHeader + udpLength);
  Network16(packet, 0);       // identification
  Network16(packet, 0x4000);  // don't fragment
  packet.push_back(64);       // time to live
  packet.push_back(17);       // UDP
  Network16(packet, 0);       // checksum, filled in below
  packet.insert(packet.end(), datagram.from.begin(), datagram.from.end());
  packet.insert(packet.end(), datagram.to.begin(), datagram.to.end());
  // Only now are the 20 header bytes complete; the sum covers them and not the UDP part that
  // follows.
  const std::uint16_t checksum = HeaderChecksum(packet.data());
  packet[10] = static_cast<std::uint8_t>(checksum >> 8);
  packet[11] = static_cast<std::uint8_t>(checksum & 0xFF);

  Network16(packet, datagram.fromPort);
  Network16(packet, datagram.toPort);
  Network16(packet, udpLength);
  Network16(packet, 0);  // no UDP checksum, which IPv4 allows
  packet.insert(packet.end(), datagram.payload.begin(), datagram.payload.end());
  return packet;
}

}  // namespace

bool WritePcap(const std::filesystem::path& file, std::span<const UdpDatagram> datagrams) {
  Bytes out;
  Native(out, kMagic);
  Native(out, std::uint16_t{2});
  Native(out, std::uint16_t{4});
  Native(out, std::int32_t{0});   // time zone
  Native(out, std::uint32_t{0});  // timestamp accuracy
  Native(out, std::uint32_t{65535});
  Native(out, kRawIp);
  // Gives the packets the times 1 s, 2 s and so on, in the order of the datagrams.
  std::uint32_t second = 1;
  for (const auto& datagram : datagrams) {
    const Bytes packet = Packet(datagram);
    Native(out, second++);
    Native(out, std::uint32_t{0});
    // Captured length, then the length on the wire; equal, since no packet is cut short.
    Native(out, static_cast<std::uint32_t>(packet.size()));
    Native(out, static_cast<std::uint32_t>(packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
  }
  std::ofstream stream(file, std::ios::binary);
  stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A stream that could not be opened stays failed through the write, so this one check covers
  // both.
  return static_cast<bool>(stream);
}

}  // namespace dmx::test
