// A fresh simulated machine for each test, with helpers that drive it over its port bus the
// way the card plug-in does and read its record back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/dmxsim.h"

namespace dmx::test {

inline std::string LastError() {
  char text[512];
  DmxSimGetLastError(text, sizeof text);
  return text;
}

inline std::vector<std::string> RecordLines() {
  std::vector<std::string> lines;
  for (std::int32_t i = 0; i < DmxSimGetRecordCount(); ++i) {
    char text[256];
    DmxSimFormatRecordEntry(i, text, sizeof text);
    lines.emplace_back(text);
  }
  return lines;
}

inline std::vector<std::uint8_t> FirmwareImage(std::int32_t image) {
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(DmxSimMakeFirmwareImage(image, nullptr, 0)));
  DmxSimMakeFirmwareImage(image, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// Card memory through the register window: address low, address high, data.
inline void WriteCardMemory(std::uint32_t base, std::uint32_t address, std::uint8_t value) {
  DmxSimWritePort(base, static_cast<std::uint8_t>(address & 0xFF));
  DmxSimWritePort(base + 1, static_cast<std::uint8_t>(address >> 8));
  DmxSimWritePort(base + 2, value);
}

inline std::uint8_t ReadCardMemory(std::uint32_t base, std::uint32_t address) {
  DmxSimWritePort(base, static_cast<std::uint8_t>(address & 0xFF));
  DmxSimWritePort(base + 1, static_cast<std::uint8_t>(address >> 8));
  return DmxSimReadPort(base + 2);
}

inline void Upload(std::uint32_t base, const std::vector<std::uint8_t>& image) {
  for (std::size_t i = 0; i < image.size(); ++i) {
    WriteCardMemory(base, static_cast<std::uint32_t>(i), image[i]);
  }
}

// One byte over the parallel link with the plug-in's strobe: data, control bit 0 set, cleared.
inline void SendParallelByte(std::uint32_t base, std::uint8_t value) {
  const std::uint8_t control = DmxSimReadPort(base + 2);
  DmxSimWritePort(base, value);
  DmxSimWritePort(base + 2, static_cast<std::uint8_t>(control | 0x01));
  DmxSimWritePort(base + 2, static_cast<std::uint8_t>(control & 0xFE));
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { DmxSimReset(); }
};

}  // namespace dmx::test
