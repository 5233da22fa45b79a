/*
 * Routes a port access to the card or parallel port that decodes it, and guards what may be
 * plugged in. AddCard and SetParallelBase each test the new range against what is already there,
 * so cards and parallel port can be set up in either order. A refused request raises SimError
 * before anything is changed.
 */
#include "sim/hardware.h"

#include <string>

#include "sim/sim_error.h"

namespace dmx::sim {
namespace {

constexpr std::uint32_t kCardPorts = 4;

// Takes half-open ranges, so neighbours do not clash: a card at 256 covers 256 to 259, and a range
// starting at 260 fails the second test.
bool Overlap(std::int64_t firstA, std::int64_t countA, std::int64_t firstB, std::int64_t countB) {
  return firstA < firstB + countB && firstB < firstA + countA;
}

}  // namespace

std::uint8_t Hardware::ReadPort(std::uint32_t port) {
  for (auto& [base, card] : cards_) {
    if (card.Decodes(port)) return card.Read(port);
  }
  if (parallel_.Decodes(port)) return parallel_.Read(port);
  return 0xFF;
}

void Hardware::WritePort(std::uint32_t port, std::uint8_t value) {
  for (auto& [base, card] : cards_) {
    if (card.Decodes(port)) return card.Write(port, value);
  }
  if (parallel_.Decodes(port)) parallel_.Write(port, value);
}

void Hardware::AddCard(std::int32_t base, std::int32_t model) {
  if (!IsaCard::IsBase(base)) {
    throw SimError("an ISA card sits at 256, 288, 320 or 352, not at " + std::to_string(base));
  }
  if (!IsaCard::IsModel(model)) throw SimError("unknown card model " + std::to_string(model));
  // emplace would silently keep the old card, so a duplicate base has to be caught here.
  if (cards_.count(base) != 0) throw SimError("a card is already at " + std::to_string(base));
  if (Overlap(base, kCardPorts, parallel_.Base(), ParallelPort::kRegisters)) {
    throw SimError("the parallel port is at " + std::to_string(parallel_.Base()));
  }
  cards_.emplace(base, IsaCard(base, model));
}

IsaCard& Hardware::Card(std::int32_t base) {
  auto found = cards_.find(base);
  if (found == cards_.end()) throw SimError("no card at " + std::to_string(base));
  return found->second;
}

void Hardware::SetParallelBase(std::int32_t base) {
  // The highest base accepted puts the last register exactly on port 0xFFFF.
  if (base <= 0 || base > 0xFFFF - static_cast<std::int32_t>(ParallelPort::kRegisters) + 1) {
    throw SimError("parallel port base " + std::to_string(base) + " is not an I/O port");
  }
  for (const auto& [cardBase, card] : cards_) {
    if (Overlap(base, ParallelPort::kRegisters, cardBase, kCardPorts)) {
      throw SimError("a card is at " + std::to_string(cardBase));
    }
  }
  parallel_.SetBase(base);
}

DeviceDriver& Hardware::Device(std::int32_t device) {
  if (device == DMXSIM_DEVICE_PCCARD) return pcCard_;
  if (device == DMXSIM_DEVICE_PCI) return pci_;
  throw SimError("no device driver " + std::to_string(device) + " (4 PC card, 5 PCI)");
}

}  // namespace dmx::sim
