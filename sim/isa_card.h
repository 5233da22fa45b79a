// An ISA DMX card: four ports at its base (address latch low and high, data of card memory at
// the latched address, control register), 64 KiB of memory, and firmware that runs when the
// card is started and then sets the card identifier at memory address 1017.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/dmxsim.h"

namespace dmx::sim {

class IsaCard {
 public:
  static constexpr std::uint32_t kIdAddress = 1017;

  IsaCard(std::int32_t base, std::int32_t model);

  std::int32_t Base() const { return base_; }
  bool Decodes(std::uint32_t port) const;
  std::uint8_t Read(std::uint32_t port);
  void Write(std::uint32_t port, std::uint8_t value);

  void SetFaultyByte(std::uint32_t address, std::uint8_t readsAs);
  void SetIdOverride(std::int32_t id);
  std::uint8_t Peek(std::uint32_t address) const { return memory_[address]; }
  DmxSimCardState State() const;

  static bool IsModel(std::int32_t model);
  static bool IsBase(std::int32_t base);
  // The identifier a model's firmware sets after starting `image`.
  static std::int32_t IdentifierFor(std::int32_t model, std::int32_t image);

 private:
  std::uint32_t Latched() const { return addressLow_ | std::uint32_t{addressHigh_} << 8; }
  void Store(std::uint32_t address, std::uint8_t value);
  void Start();

  std::int32_t base_;
  std::int32_t model_;
  std::vector<std::uint8_t> memory_;
  std::vector<bool> faulty_;
  std::uint8_t addressLow_ = 0;
  std::uint8_t addressHigh_ = 0;
  std::uint8_t control_ = 0;
  std::int32_t idOverride_ = -1;
  std::int32_t starts_ = 0;
  std::int32_t image_ = DMXSIM_IMAGE_NONE;
  std::int32_t id_ = -1;
};

}  // namespace dmx::sim
