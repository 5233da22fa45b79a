#include "sim/machine.h"
#include "sim/machine_summary.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/machine_config.h"
#include "sim/sim_error.h"

namespace dmx::sim {
namespace {

DmxSimEntry Entry(std::int32_t kind, std::int32_t function, std::uint32_t address, std::int32_t v0,
                  std::int32_t v1 = 0, std::int32_t v2 = 0, std::int32_t v3 = 0) {
  return DmxSimEntry{kind, function, address, {v0, v1, v2, v3}};
}

}  // namespace

// Initialising a local static is thread-safe, so concurrent first calls build one machine. The
// constructor must not call Instance() itself.
Machine& Machine::Instance() {
  static Machine* machine = new Machine();
  return *machine;
}

Machine::Machine() {
  ScheduleSummaryAtExit();
  if (const char* path = std::getenv("DMXSIM_RECORD"); path != nullptr && *path != '\0') {
    if (!record_.AppendTo(path)) {
      std::fprintf(stderr, "dmxsim: cannot append the record to DMXSIM_RECORD '%s'\n", path);
    }
  }
  if (const char* path = std::getenv("DMXSIM_CONFIG"); path != nullptr && *path != '\0') {
    try {
      ApplyConfigFile(path, hardware_);
    } catch (const SimError& error) {
      // ApplyConfigFile works on a copy until the whole file is accepted, so hardware_ is still
      // the default machine here.
      std::fprintf(stderr, "dmxsim: DMXSIM_CONFIG '%s' not applied: %s\n", path, error.what());
    }
  }
}

// Goes back to default hardware without ISA cards. The environment is not read again, so a setup
// from DMXSIM_CONFIG is lost.
void Machine::Reset() {
  hardware_ = Hardware();
  record_.Clear();
}

std::uint8_t Machine::ReadPort(std::uint32_t port) {
  const std::uint8_t value = hardware_.ReadPort(port);
  record_.Add(Entry(DMXSIM_ENTRY_PORT_READ, 0, port, value));
  return value;
}

void Machine::WritePort(std::uint32_t port, std::uint8_t value) {
  record_.Add(Entry(DMXSIM_ENTRY_PORT_WRITE, 0, port, value));
  hardware_.WritePort(port, value);
}

std::uint8_t Machine::InpOutReadPort(std::uint32_t port) {
  if (hardware_.InpOut().Open()) return ReadPort(port);
  hardware_.InpOut().Lose();
  record_.Add(Entry(DMXSIM_ENTRY_LOST_PORT_READ, 0, port, 0));
  return 0;
}

void Machine::InpOutWritePort(std::uint32_t port, std::uint8_t value) {
  if (hardware_.InpOut().Open()) return WritePort(port, value);
  hardware_.InpOut().Lose();
  record_.Add(Entry(DMXSIM_ENTRY_LOST_PORT_WRITE, 0, port, value));
}

std::int32_t Machine::InpOutDriverQuery() {
  const std::int32_t answer = hardware_.InpOut().Query();
  record_.Add(Entry(DMXSIM_ENTRY_PORT_DRIVER_QUERY, 0, 0, answer));
  return answer;
}

// The entry ends with the first buffer byte, or -1 without a buffer, a value no byte can have.
std::int32_t Machine::RunUsbCommand(std::int32_t command, std::int32_t parameter,
                                    const std::uint8_t* buffer) {
  const std::int32_t result = hardware_.Usb().Run(command, parameter, buffer);
  record_.Add(Entry(DMXSIM_ENTRY_USB, DMXSIM_FUNCTION_DAS_HARD_COMMAND, 0, command, parameter,
                    result, buffer != nullptr ? buffer[0] : -1));
  return result;
}

void Machine::CallLibrary(std::int32_t function, std::int32_t cardAddress, std::int32_t a,
                          std::int32_t b) {
  record_.Add(Entry(DMXSIM_ENTRY_LIBRARY, function, 0, cardAddress, a, b));
  hardware_.Library().Call(function, cardAddress, a, b);
}

// Only the first two levels reach the record; a null pointer is recorded as zeros.
void Machine::SendLibraryFrame(std::int32_t cardAddress, const std::int32_t* levels) {
  record_.Add(Entry(DMXSIM_ENTRY_LIBRARY, DMXSIM_FUNCTION_DMXSEND, 0, cardAddress,
                    levels != nullptr ? levels[0] : 0, levels != nullptr ? levels[1] : 0));
  hardware_.Library().Send(cardAddress, levels);
}

bool Machine::OpenDevice(std::int32_t device, std::int32_t handle) {
  const bool opened = hardware_.Device(device).Open(handle);
  record_.Add(Entry(DMXSIM_ENTRY_DEVICE_OPEN, device, 0, opened ? handle : -1));
  return opened;
}

// The entry's address field carries the request code. inputLength is recorded but not passed to
// the driver.
bool Machine::RequestDevice(std::int32_t device, std::int32_t handle, std::uint32_t code,
                            std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                            std::uint32_t& bytesReturned) {
  const bool done =
      hardware_.Device(device).Request(handle, code, output, outputLength, bytesReturned);
  record_.Add(Entry(DMXSIM_ENTRY_DEVICE_REQUEST, device, code, handle,
                    static_cast<std::int32_t>(inputLength), static_cast<std::int32_t>(outputLength),
                    done ? 0 : -1));
  return done;
}

// Recorded first, so closing an unknown device leaves an entry before SimError is raised, while
// OpenDevice and RequestDevice raise it with nothing recorded.
void Machine::CloseDevice(std::int32_t device, std::int32_t handle) {
  record_.Add(Entry(DMXSIM_ENTRY_DEVICE_CLOSE, device, 0, handle));
  hardware_.Device(device).Close(handle);
}

}  // namespace dmx::sim
