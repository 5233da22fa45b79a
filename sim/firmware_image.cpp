#include "sim/firmware_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sim/dmxsim.h"

namespace dmx::sim {
namespace {

constexpr std::array<char, 8> kTag = {'D', 'M', 'X', 'S', 'I', 'M', 'O', 'S'};
constexpr std::size_t kImageByte = 8;
constexpr std::size_t kLengthByte = 9;  // two bytes, low first
constexpr std::size_t kCheckByte = 11;
constexpr std::size_t kHeaderLength = 12;

// All three stay below the card identifier at 1017 and the probe cell at 1023.
std::size_t ImageLength(std::int32_t image) {
  switch (image) {
    case DMXSIM_IMAGE_12:
      return 900;
    case DMXSIM_IMAGE_16:
      return 960;
    case DMXSIM_IMAGE_17:
      return 1000;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::uint8_t> MakeFirmwareImage(std::int32_t image) {
  const std::size_t length = ImageLength(image);
  if (length == 0) return {};
  std::vector<std::uint8_t> bytes(length);
  std::memcpy(bytes.data(), kTag.data(), kTag.size());
  bytes[kImageByte] = static_cast<std::uint8_t>(image);
  bytes[kLengthByte] = static_cast<std::uint8_t>(length & 0xFF);
  bytes[kLengthByte + 1] = static_cast<std::uint8_t>(length >> 8);
  // A pattern that runs through every byte value, so a faulty cell anywhere shows.
  for (std::size_t i = kHeaderLength; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(image) * 7) & 0xFF);
  }
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  bytes[kCheckByte] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
  return bytes;
}

std::int32_t IdentifyFirmwareImage(std::span<const std::uint8_t> memory) {
  if (memory.size() <= kImageByte) return DMXSIM_IMAGE_BAD;
  // The card knows its own firmware: any byte off, a short upload or a foreign image fails.
  const std::vector<std::uint8_t> genuine = MakeFirmwareImage(memory[kImageByte]);
  if (genuine.empty() || genuine.size() > memory.size()) return DMXSIM_IMAGE_BAD;
  return std::equal(genuine.begin(), genuine.end(), memory.begin()) ? memory[kImageByte]
                                                                    : DMXSIM_IMAGE_BAD;
}

std::string FirmwareFileName(std::int32_t image) {
  return "VTHDMX" + std::to_string(image) + ".BIN";
}

}  // namespace dmx::sim
