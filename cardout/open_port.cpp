// Detecting and starting each interface type.
#include <array>
#include <span>

#include "base/runtime_error.h"
#include "cardout/card_module.h"
#include "cardout/isa_card.h"
#include "contract/numeric_text.h"

namespace dmx::cardout {

// What tells the PC-card and the PCI interface apart while they are opened.
struct DriverQuery {
  const char* driverName;
  std::uint32_t access;
  std::uint32_t share;
  std::uint32_t code;
  std::size_t inputLength;  // bytes of the one zero input word that are declared
  // At most 5, the size of the buffer in OpenDriverInterface; addressWord must be smaller than
  // this.
  std::size_t outputWords;
  // The answer in word 0 that means the driver did not identify an interface.
  std::int32_t notIdentified;
  std::size_t addressWord;
  // Used both when the driver cannot be opened and when its request fails.
  const char* failureText;
  const char* unknownText;
  const char* foundText;
  std::int32_t initMode;
  std::int32_t driveMode;
  bool drive2;
};

namespace {

constexpr std::uint32_t kCardStartMilliseconds = 20;
// Identifiers read from the card once its firmware runs; OpenIsa1512AB uses the first two to
// choose how to go on.
constexpr std::uint8_t kCardId1512AB = 128;
constexpr std::uint8_t kCardId1512B = 1;
constexpr std::uint8_t kCardId1512C = 5;
constexpr std::int32_t kParallelPauseMicroseconds = 100000;

std::string Hex(std::int32_t value) {
  return "&H" + contract::HexDigits(value);
}

// Reads a 32-bit word stored lowest byte first; `index` counts words, not bytes. The bytes 0, 1,
// 0, 0 give 256. All four bytes must lie inside the area, as the span access is not relied on to
// check.
std::int32_t GetWord(std::span<const std::uint8_t> area, std::size_t index) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Widened to unsigned before the shift, as a plain int would reach its sign bit at 24.
    word |= static_cast<std::uint32_t>(area[index * 4 + i]) << (8 * i);
  }
  return static_cast<std::int32_t>(word);
}

void SetWord(std::span<std::uint8_t> area, std::size_t index, std::int32_t value) {
  auto word = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    area[index * 4 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
}

// The card address the drivers' address value stands for; 6 when the sum leaves 32 bits.
std::int32_t DeriveCardAddress(std::int32_t addressValue) {
  std::int64_t sum = std::int64_t{addressValue} + 2048;
  if (sum > INT32_MAX) throw base::Overflow();
  return static_cast<std::int32_t>(sum / 256);
}

constexpr DriverQuery kPcCardQuery = {
    .driverName = "\\\\.\\dmxcard.vxd",
    .access = platform::DeviceDrivers::kNoAccess,
    .share = platform::DeviceDrivers::kNoSharing,
    .code = 1,
    .inputLength = 0,
    .outputWords = 2,
    .notIdentified = 0x12341234,
    .addressWord = 0,
    .failureText = "OpenPort: Could not initialize PCMCIA interface",
    .unknownText = "OpenPort: PCMCIA ID unknown",
    .foundText = "OpenPort: 2512A PCMCIA Interface found at adress ",
    .initMode = 0,
    .driveMode = 1,
    .drive2 = false,
};

constexpr DriverQuery kPciQuery = {
    .driverName = "\\\\.\\dmxpci.vxd",
    .access = platform::DeviceDrivers::kGenericRead,
    .share = platform::DeviceDrivers::kShareRead,
    .code = 0x9C406800,
    .inputLength = 4,
    .outputWords = 5,
    .notIdentified = 0x12341235,
    .addressWord = 1,
    .failureText = "OpenPort: Could not initialize PCI interface",
    .unknownText = "OpenPort: PCI ID unknown",
    .foundText = "OpenPort: PCI Interface found at adress ",
    .initMode = 1,
    .driveMode = 0,
    .drive2 = true,
};

}  // namespace

void CardModule::OpenPort(std::uint8_t cardType, std::int32_t parPort, std::int32_t parPortWait) {
  ReportMessage(3, "OpenPort: Trying to open interface type " + std::to_string(cardType));
  PortState.PerfFrequency = Services().Time().Frequency();
  PortState.ParallelWait = parPortWait;
  PortState.ActiveType = cardType;
  switch (cardType) {
    case card_type::kIsa1512AB:
      OpenIsa1512AB();
      break;
    case card_type::kIsa1512C:
      OpenIsa1512C();
      break;
    case card_type::kUsb:
      OpenUsb();
      break;
    case card_type::kPcCard:
      OpenDriverInterface(kPcCardQuery);
      break;
    case card_type::kPci:
      OpenDriverInterface(kPciQuery);
      break;
    case card_type::kParallel:
      OpenParallel(parPort);
      break;
    default:
      break;  // no such interface: nothing opens
  }
}

// Asked by the openings whose registers are I/O ports, just before their first port access,
// where the port library is loaded anyway: a driver that is not running would make a card "not
// found" and a parallel interface silent for no visible reason. A library that cannot be loaded
// raises 48 here, where the first access would have. No port is touched yet: only ActiveType
// goes back to 0, before the box, so a tick while it is shown leaves the ports alone.
bool CardModule::PortDriverRunning() {
  if (ports_.DriverRunning()) return true;
  const std::string& library = ports_.LibraryFileName();
  PortState.ActiveType = 0;
  ReportMessage(1, "OpenPort: Port driver of " + library +
                       " not running. Start the lighting program once as administrator, or "
                       "install the driver of " +
                       library + ".");
  return false;
}

// CardAddress holds the detected card from detection on, so a tick during one of the boxes on
// the way writes that card's DMX area; the failure ending takes it back to 0 before its own box.
// The boxes come only after an upload has ended, so no tick runs between its accesses.
void CardModule::OpenIsa1512AB() {
  if (!PortDriverRunning()) return;
  const std::int32_t base = FindIsaCard(ports_);
  PortState.CardAddress = base;
  if (base == 0) {
    ReportMessage(1, "OpenPort: No card of selected type found");
    PortState.ActiveType = 0;
    return;
  }
  ReportMessage(3, "OpenPort: Card adress is " + Hex(base) + ", trying to load OS VTADMX12.BIN");
  if (!LoadCardOS(base, "VTHDMX12.BIN")) {
    ReportMessage(1, "OpenPort: Could not load OS file");
    FailIsa(2);
    return;
  }
  std::uint8_t id = StartIsaCard(base, false);
  if (id == kCardId1512AB) {
    ReportMessage(2, "OpenPort: 1512A / 1512B-LC card found at adress " + Hex(base));
    return;
  }
  if (id != kCardId1512B) {
    ReportMessage(2, "OpenPort: Card ID " + Hex(id) + " unknown");
    FailIsa(2);
    return;
  }
  ReportMessage(3, "OpenPort: Card should be 1512B, trying to load OS VTADMX16.BIN");
  if (!LoadCardOS(base, "VTHDMX16.BIN")) {
    ReportMessage(1, "OpenPort: Could not load OS file");
    FailIsa(2);
    return;
  }
  id = StartIsaCard(base, false);
  if (id != kCardId1512B) {
    ReportMessage(3, "OpenPort: Card ID " + Hex(id) + " unknown");
    FailIsa(2);
    return;
  }
  ReportMessage(2, "OpenPort: 1512B card found at adress " + Hex(base));
}

void CardModule::OpenIsa1512C() {
  if (!PortDriverRunning()) return;
  const std::int32_t base = FindIsaCard(ports_);
  PortState.CardAddress = base;
  if (base == 0) {
    ReportMessage(1, "OpenPort: No card of selected type found");
    PortState.ActiveType = 0;
    return;
  }
  ReportMessage(3, "OpenPort: Card adress is " + Hex(base) + ", trying to load OS VTADMX17.BIN");
  ReadBaseRegister(ports_, base);
  if (!LoadCardOS(base, "VTHDMX17.BIN")) {
    ReportMessage(1, "OpenPort: Could not load OS file");
    FailIsa(1);
    return;
  }
  std::uint8_t id = StartIsaCard(base, true);
  if (id != kCardId1512C) {
    ReportMessage(3, "OpenPort: Card ID " + Hex(id) + " unknown");
    FailIsa(1);
    return;
  }
  ReportMessage(2, "OpenPort: 1512C card found at adress " + Hex(base));
}

// Starts the uploaded firmware (a 1512C by a control write, the others by a control read) and
// returns the identifier the card then shows.
std::uint8_t CardModule::StartIsaCard(std::int32_t base, bool byControlWrite) {
  if (byControlWrite) {
    WriteControlRegister(ports_, base);
  } else {
    ReadControlRegister(ports_, base);
  }
  // The identifier is read only after this pause, which gives the started firmware time to provide
  // it.
  Services().Time().Sleep(kCardStartMilliseconds);
  // Address 1017 is latched as low byte 249 and high byte 3, since 3 * 256 + 249 = 1017.
  std::uint8_t id = ReadCardMemory(ports_, base, kCardIdAddress);
  ReportMessage(3, "OpenPort: Card ID is " + Hex(id));
  return id;
}

void CardModule::FailIsa(std::int32_t level) {
  PortState.CardAddress = 0;
  PortState.ActiveType = 0;
  ReportMessage(level, "OpenPort: Failed to init card");
}

void CardModule::OpenUsb() {
  // Sent whatever UsbOpen says, so the identification follows a close command in every case.
  usb_.SimpleCommand(usb_command::kClose);
  std::int32_t id = usb_.SimpleCommand(usb_command::kIdentify);
  ReportMessage(3, "OpenPort: USB ID is " + Hex(id));
  const char* found = nullptr;
  if (id == usb_id::kUsbDmx1) found = "OpenPort: USBDMX1 found";
  if (id == usb_id::kUsbDmx2) found = "OpenPort: USBDMX2 found";
  if (id == usb_id::kOtherModel) found = "OpenPort: USBDMX (unknown) found";
  if (found == nullptr) {
    ReportMessage(3, "OpenPort: USB ID " + Hex(id) + " unknown");
    // Reset before the modal box, so a tick during it does not send to the unrecognised interface.
    PortState.ActiveType = 0;
    ReportMessage(1, "OpenPort: Failed to init card");
    return;
  }
  // Set before the start command: if that raises, ClosePort still sends the close command.
  PortState.UsbOpen = true;
  ReportMessage(2, found);
  usb_.SimpleCommand(usb_command::kStart);
}

// A handle that is not kept (the request failed, the driver did not identify the interface, or
// its address does not derive) is closed at once. ActiveType goes back to 0 before the box, so
// a tick while it is shown leaves the interface alone.
void CardModule::OpenDriverInterface(const DriverQuery& query) {
  platform::DeviceDrivers& drivers = Services().Drivers();
  std::int32_t handle = drivers.Open(query.driverName, query.access, query.share);
  if (handle == platform::DeviceDrivers::kInvalidHandle) {
    PortState.ActiveType = 0;
    ReportMessage(1, query.failureText);
    return;
  }
  ReportMessage(3, "OpenPort: Got FileHandle " + Hex(handle));

  std::array<std::uint8_t, 4> input{};
  std::array<std::uint8_t, std::size_t{5} * 4> outputArea{};
  std::span<std::uint8_t> output = std::span(outputArea).first(query.outputWords * 4);
  SetWord(output, 0, 256);
  std::uint32_t bytesReturned = 0;
  if (!drivers.Control(handle, query.code, std::span(input).first(query.inputLength), output,
                       bytesReturned)) {
    drivers.Close(handle);
    ReportMessage(2, query.failureText);
    PortState.ActiveType = 0;
    return;
  }
  if (GetWord(output, 0) == query.notIdentified) {
    drivers.Close(handle);
    ReportMessage(2, query.unknownText);
    PortState.ActiveType = 0;
    return;
  }
  std::int32_t address = 0;
  try {
    address = DeriveCardAddress(GetWord(output, query.addressWord));
  } catch (...) {
    drivers.Close(handle);
    throw;
  }
  PortState.CardAddress = address;
  PortState.DeviceHandle = handle;
  PortState.DeviceHandleOpen = true;
  ReportMessage(3,
                "OpenPort: Card adress is " + Hex(PortState.CardAddress) + ", starting DMX output");
  std::int32_t channels = 512;
  std::int32_t initMode = query.initMode;
  cards_.DMXINIT(&PortState.CardAddress, &channels, &initMode);
  std::int32_t zero = 0;
  std::int32_t driveMode = query.driveMode;
  cards_.DMXDRIVE(&PortState.CardAddress, &zero, &driveMode);
  if (query.drive2) {
    std::int32_t zero2 = 0;
    std::int32_t zero3 = 0;
    cards_.DMXDRIVE2(&PortState.CardAddress, &zero2, &zero3);
  }
  ReportMessage(2, query.foundText + Hex(PortState.CardAddress));
}

void CardModule::OpenParallel(std::int32_t parPort) {
  PortState.ParallelAddress = parPort;
  if (!PortDriverRunning()) return;
  auto send = [this](std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) SendParallelByte(PortState.ParallelAddress, b);
  };
  send({27, 'I'});
  WaitMicroseconds(kParallelPauseMicroseconds);
  send({27, 'C', 1, 0});
  send({27, 'Z'});
  WaitMicroseconds(kParallelPauseMicroseconds);
}

}  // namespace dmx::cardout
