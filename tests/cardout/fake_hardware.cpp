#include "tests/cardout/fake_hardware.h"

#include <algorithm>

#include "cardout/outside_library_names.h"

namespace dmx::test {
namespace {

// Holds one object at a time: a constructor overwrites it and a destructor clears it, whichever
// object had set it. The forwarders use it without a null check.
FakeHardware* current = nullptr;

// The functions as the outside libraries define them: the plug-in calls them through pointers
// of the same calling convention.

std::uint8_t DMX_OUTSIDE_CALL ReadPortUchar(std::uint32_t port) {
  return current->Read(port);
}
void DMX_OUTSIDE_CALL WritePortUchar(std::uint32_t port, std::uint8_t value) {
  current->Write(port, value);
}
std::int32_t DMX_OUTSIDE_CALL IsInpOutDriverOpen() {
  return current->PortDriverOpen();
}
std::int32_t DMX_OUTSIDE_CALL DasHardCommand(std::int32_t command, std::int32_t parameter,
                                             std::uint8_t* buffer) {
  return current->UsbCommand(command, parameter, buffer);
}
void DMX_OUTSIDE_CALL DmxInit(std::int32_t* a, std::int32_t* b, std::int32_t* c) {
  current->CardCall("DMXINIT", a, b, c);
}
void DMX_OUTSIDE_CALL DmxDrive(std::int32_t* a, std::int32_t* b, std::int32_t* c) {
  current->CardCall("DMXDRIVE", a, b, c);
}
void DMX_OUTSIDE_CALL DmxDrive2(std::int32_t* a, std::int32_t* b, std::int32_t* c) {
  current->CardCall("DMXDRIVE2", a, b, c);
}
void DMX_OUTSIDE_CALL DmxSend(std::int32_t* address, std::int32_t* levels) {
  current->CardSend(address, levels);
}

// Function pointers don't convert to void* implicitly, and the signatures differ, so the template
// deduces each one and casts it for the common map.
template <typename Function>
void* Address(Function* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

std::map<std::string, std::map<std::string, void*>> FakeLibraryFunctions() {
  return {
      {"libdlportio.so",
       {{"DlPortReadPortUchar", Address(&ReadPortUchar)},
        {"DlPortWritePortUchar", Address(&WritePortUchar)}}},
      {"libUSBDMXVB.so", {{cardout::outside::kUsbCommandFunction, Address(&DasHardCommand)}}},
      {"libdmxcrd32.so",
       {{"DMXINIT", Address(&DmxInit)},
        {"DMXDRIVE", Address(&DmxDrive)},
        {"DMXDRIVE2", Address(&DmxDrive2)},
        {"DMXSEND", Address(&DmxSend)}}},
  };
}

void FakeIsaCard::Start() {
  ++starts;
  if (idAtStart.empty()) return;
  // The last identifier stays in the queue and repeats: with {a, b} the starts show a, b, b. An
  // empty queue counts the start but leaves the cell as it is.
  memory[1017] = idAtStart.front();
  if (idAtStart.size() > 1) idAtStart.pop_front();
}

FakeHardware::FakeHardware() {
  current = this;
}

FakeHardware::~FakeHardware() {
  current = nullptr;
}

void FakeHardware::Offer(FakeLibraries& libraries) {
  for (auto& [name, functions] : FakeLibraryFunctions()) libraries.available[name] = functions;
}

void FakeHardware::OfferWithout(FakeLibraries& libraries, const std::string& library,
                                const std::string& function) {
  // Offering everything first restores functions erased earlier, so after two calls only the
  // second function is missing. The library itself stays available.
  Offer(libraries);
  libraries.available[library].erase(function);
}

void FakeHardware::OfferPortDriverQuery(FakeLibraries& libraries, const std::string& library) {
  libraries.available[library]["IsInpOutDriverOpen"] = Address(&IsInpOutDriverOpen);
}

void FakeHardware::Record(std::string entry) {
  log.push_back(std::move(entry));
  // The entry is in the log before the callback runs, so it remains there if the callback throws.
  // The callback receives a reference into `log` and must not modify that vector while using it.
  if (onAccess) onAccess(log.back());
}

std::uint8_t FakeHardware::Read(std::uint32_t port) {
  // An address that no device answers reads as 255, as does base + 1 of a card.
  std::uint8_t value = 0xFF;
  const auto p = static_cast<std::int32_t>(port);
  for (auto& [base, card] : cards) {
    if (p < base || p > base + 3) continue;
    switch (p - base) {
      case 0:
        value = static_cast<std::uint8_t>(card.latch & 0xFF);
        break;
      case 2: {
        auto faulty = card.faulty.find(card.latch);
        // A faulty cell affects reading only; a write still reaches `memory`, so tests can see
        // what was sent.
        value = faulty != card.faulty.end() ? faulty->second
                                            : card.memory[static_cast<std::size_t>(card.latch)];
        break;
      }
      case 3:
        value = 0;
        if (!card.startsOnControlWrite) card.Start();
        break;
      default:
        break;
    }
  }
  if (parallel && p == parallel->base + 1) {
    // Clamps to the last status: with two entries, reads 0, 1, 2 give entries 0, 1, 1. `status`
    // must not be empty, or size() - 1 wraps around.
    auto k = std::min(static_cast<std::size_t>(parallel->statusReads), parallel->status.size() - 1);
    value = parallel->status[k];
    ++parallel->statusReads;
  }
  if (parallel && p == parallel->base + 2) value = parallel->control;
  Record("R " + std::to_string(port) + " " + std::to_string(value));
  return value;
}

void FakeHardware::Write(std::uint32_t port, std::uint8_t value) {
  const auto p = static_cast<std::int32_t>(port);
  for (auto& [base, card] : cards) {
    if (p < base || p > base + 3) continue;
    switch (p - base) {
      case 0:
        // Each half of the latch is replaced separately: 255 here and 3 at base + 1 give 3*256 +
        // 255 = 1023. It stays within 0..65535, which matches the size of `memory`.
        card.latch = (card.latch & 0xFF00) | value;
        break;
      case 1:
        card.latch = (card.latch & 0x00FF) | (value << 8);
        break;
      case 2:
        card.memory[static_cast<std::size_t>(card.latch)] = value;
        break;
      case 3:
        if (card.startsOnControlWrite) card.Start();
        break;
      default:
        break;
    }
  }
  if (parallel && p == parallel->base) parallel->data.push_back(value);
  if (parallel && p == parallel->base + 2) parallel->control = value;
  Record("W " + std::to_string(port) + " " + std::to_string(value));
}

std::int32_t FakeHardware::PortDriverOpen() {
  Record("IsInpOutDriverOpen " + std::to_string(portDriverOpen));
  return portDriverOpen;
}

std::int32_t FakeHardware::UsbCommand(std::int32_t command, std::int32_t parameter,
                                      std::uint8_t* buffer) {
  // Command 4 needs a buffer of 512 bytes. The other commands still need one valid byte, since
  // buffer[0] goes into the log.
  if (command == 4) std::copy_n(buffer, usbFrame.size(), usbFrame.begin());
  Record("USB " + std::to_string(command) + " " + std::to_string(parameter) + " " +
         std::to_string(buffer[0]));
  return command == 1 ? usbIdentification : 0;
}

void FakeHardware::CardCall(const char* name, std::int32_t* a, std::int32_t* b, std::int32_t* c) {
  Record(std::string(name) + " " + std::to_string(*a) + " " + std::to_string(*b) + " " +
         std::to_string(*c));
}

void FakeHardware::CardSend(std::int32_t* cardAddress, std::int32_t* levels) {
  libraryFrameAddress = *cardAddress;
  // The 512 levels are kept in libraryFrame and not logged; the entry names the card address
  // alone.
  std::copy_n(levels, libraryFrame.size(), libraryFrame.begin());
  Record("DMXSEND " + std::to_string(*cardAddress));
}

}  // namespace dmx::test
