// The outside libraries of the card plug-in as plain functions over one fake machine: a port
// space with ISA cards and a parallel port, a USB interface and the PC-card / PCI library.
// Every access and call goes into one log, in order, as text ("W 256 255", "R 258 170",
// "USB 4 512 0", "DMXINIT 8 512 0", "IsInpOutDriverOpen 0"), so tests compare exact sequences.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace dmx::test {

struct FakeIsaCard {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(65536, 0);
  std::int32_t latch = 0;
  bool startsOnControlWrite = false;            // the 1512C; the others start when base+3 is read
  std::deque<std::uint8_t> idAtStart;           // one identifier per start, written to cell 1017
  std::map<std::int32_t, std::uint8_t> faulty;  // cells that read back this value
  int starts = 0;

  // The firmware runs: the card shows its next identifier.
  void Start();
};

struct FakeParallelPort {
  std::int32_t base = 888;
  std::vector<std::uint8_t> status = {0xD0};  // read k gives status[k], the last one repeats
  std::uint8_t control = 0;
  int statusReads = 0;
  std::vector<std::uint8_t> data;  // every byte written to the data register
};

class FakeHardware {
 public:
  // Installs itself as the machine the library functions reach, for the life of the object.
  FakeHardware();
  ~FakeHardware();
  FakeHardware(const FakeHardware&) = delete;
  FakeHardware& operator=(const FakeHardware&) = delete;

  // Offers the three libraries with all their functions to `libraries`.
  void Offer(FakeLibraries& libraries);
  // Offers the library without one of its functions.
  void OfferWithout(FakeLibraries& libraries, const std::string& library,
                    const std::string& function);
  // Gives an offered port library the query whether its driver runs, answered by portDriverOpen.
  void OfferPortDriverQuery(FakeLibraries& libraries, const std::string& library);

  std::uint8_t Read(std::uint32_t port);
  void Write(std::uint32_t port, std::uint8_t value);
  std::int32_t PortDriverOpen();
  std::int32_t UsbCommand(std::int32_t command, std::int32_t parameter, std::uint8_t* buffer);
  void CardCall(const char* name, std::int32_t* a, std::int32_t* b, std::int32_t* c);
  void CardSend(std::int32_t* cardAddress, std::int32_t* levels);

  std::vector<std::string> log;
  std::map<std::int32_t, FakeIsaCard> cards;  // by base
  std::optional<FakeParallelPort> parallel;
  std::int32_t portDriverOpen = 1;
  std::int32_t usbIdentification = 1;
  std::array<std::uint8_t, 512> usbFrame{};
  std::array<std::int32_t, 512> libraryFrame{};
  std::int32_t libraryFrameAddress = 0;
  // Runs inside every logged access, e.g. to raise an error at the n-th one.
  std::function<void(const std::string& entry)> onAccess;

 private:
  void Record(std::string entry);
};

std::map<std::string, std::map<std::string, void*>> FakeLibraryFunctions();

}  // namespace dmx::test
