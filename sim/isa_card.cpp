/*
 * Models a card through its four ports. The first two set the latch that picks the memory cell
 * behind the data port, so a driver latches an address, moves a byte, and after uploading firmware
 * touches the control register. That runs Start, which checks the upload and puts an identifier in
 * memory for the driver to read back.
 */
#include "sim/isa_card.h"

#include <span>

#include "sim/firmware_image.h"

namespace dmx::sim {
namespace {

// Matches the reach of the two latch bytes, so a latched address needs no bounds check. Low 0xF9
// with high 0x03 gives 1017.
constexpr std::uint32_t kMemorySize = 65536;
constexpr std::uint32_t kAddressLow = 0;
constexpr std::uint32_t kAddressHigh = 1;
constexpr std::uint32_t kData = 2;
constexpr std::uint32_t kControl = 3;

}  // namespace

IsaCard::IsaCard(std::int32_t base, std::int32_t model)
    : base_(base), model_(model), memory_(kMemorySize), faulty_(kMemorySize) {}

bool IsaCard::IsModel(std::int32_t model) {
  return model >= DMXSIM_MODEL_1512A && model <= DMXSIM_MODEL_1512C;
}

bool IsaCard::IsBase(std::int32_t base) {
  return base == 256 || base == 288 || base == 320 || base == 352;
}

std::int32_t IsaCard::IdentifierFor(std::int32_t model, std::int32_t image) {
  switch (model) {
    case DMXSIM_MODEL_1512A:
    case DMXSIM_MODEL_1512B_LC:
      if (image == DMXSIM_IMAGE_12) return 128;
      break;
    case DMXSIM_MODEL_1512B:
      if (image == DMXSIM_IMAGE_12 || image == DMXSIM_IMAGE_16) return 1;
      break;
    case DMXSIM_MODEL_1512C:
      if (image == DMXSIM_IMAGE_17) return 5;
      break;
    default:
      break;
  }
  // Also the answer for an intact image on the wrong model, such as image 12 on a 1512C.
  return DMXSIM_UNKNOWN_CARD_ID;
}

bool IsaCard::Decodes(std::uint32_t port) const {
  const auto base = static_cast<std::uint32_t>(base_);
  return port >= base && port - base <= kControl;
}

// Expects a port that Decodes has accepted; any other offset would fall into the control case and
// could start the card.
std::uint8_t IsaCard::Read(std::uint32_t port) {
  switch (port - static_cast<std::uint32_t>(base_)) {
    case kAddressLow:
      return addressLow_;
    case kAddressHigh:
      return addressHigh_;
    case kData:
      return memory_[Latched()];
    default:
      // A type-1 card starts its firmware on a read of the control register.
      if (model_ != DMXSIM_MODEL_1512C) Start();
      return control_;
  }
}

void IsaCard::Write(std::uint32_t port, std::uint8_t value) {
  switch (port - static_cast<std::uint32_t>(base_)) {
    case kAddressLow:
      addressLow_ = value;
      break;
    case kAddressHigh:
      addressHigh_ = value;
      break;
    case kData:
      Store(Latched(), value);
      break;
    default:
      control_ = value;
      // The 1512C starts its firmware when 0 is written to the control register.
      if (model_ == DMXSIM_MODEL_1512C && value == 0) Start();
      break;
  }
}

void IsaCard::Store(std::uint32_t address, std::uint8_t value) {
  if (!faulty_[address]) memory_[address] = value;
}

// Bypasses Store, which would refuse a cell already marked faulty.
void IsaCard::SetFaultyByte(std::uint32_t address, std::uint8_t readsAs) {
  memory_[address] = readsAs;
  faulty_[address] = true;
}

void IsaCard::SetIdOverride(std::int32_t id) {
  idOverride_ = id;
}

void IsaCard::Start() {
  ++starts_;
  image_ = IdentifyFirmwareImage(std::span<const std::uint8_t>(memory_));
  id_ = idOverride_ >= 0 ? idOverride_ : IdentifierFor(model_, image_);
  // The longest image ends at address 999, so this byte does not spoil the check at the next
  // start. If the cell is faulty it keeps its own value, while State still reports id_.
  Store(kIdAddress, static_cast<std::uint8_t>(id_));
}

DmxSimCardState IsaCard::State() const {
  DmxSimCardState state{};
  state.model = model_;
  state.starts = starts_;
  state.image = image_;
  state.id = id_;
  state.addressLatch = static_cast<std::int32_t>(Latched());
  state.control = control_;
  return state;
}

}  // namespace dmx::sim
