// The simulated cards' firmware images: a tag, the image number, the length, a check byte and
// a fill pattern. A card looks at its memory from address 0 when it is started.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dmx::sim {

// Empty for a number other than 12, 16 or 17.
std::vector<std::uint8_t> MakeFirmwareImage(std::int32_t image);

// The number of the intact image at the start of `memory`, or DMXSIM_IMAGE_BAD.
std::int32_t IdentifyFirmwareImage(std::span<const std::uint8_t> memory);

// "VTHDMX12.BIN" for image 12, and so on.
std::string FirmwareFileName(std::int32_t image);

}  // namespace dmx::sim
