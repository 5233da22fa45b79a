// The C API over the one machine: every function takes the machine's lock, and no exception
// crosses into C.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "sim/dmxsim.h"
#include "sim/firmware_image.h"
#include "sim/machine.h"
#include "sim/machine_config.h"
#include "sim/sim_error.h"

using dmx::sim::Machine;
using dmx::sim::SimError;

namespace {

// Per thread, so that a refusal in one thread cannot replace the text another is about to read.
// Successful calls leave it as it was, so a text found here may belong to an earlier call.
thread_local std::string lastError;

// Returns the full length even when the text is cut, so a null buffer or a capacity of 0 can be
// used to measure first. One byte is kept for the terminator: capacity 4 takes 3 characters and
// puts the NUL at index 3.
std::int32_t CopyText(const std::string& text, char* buffer, std::int32_t capacity) {
  if (buffer != nullptr && capacity > 0) {
    const auto length = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<std::int32_t>(text.size());
}

// Runs `work` on the locked machine; a refusal becomes -1 and the last error.
template <typename Work>
std::int32_t Guarded(Work work) {
  Machine& machine = Machine::Instance();
  // Held until the function returns, so all of `work`, including its copies into the caller's
  // structs, runs under the lock.
  auto lock = machine.Lock();
  try {
    work(machine);
    return 0;
  } catch (const SimError& error) {
    lastError = error.what();
  } catch (const std::exception& error) {
    // The prefix tells an unexpected fault, such as running out of memory, from a refusal thrown
    // on purpose as SimError.
    lastError = std::string("internal fault: ") + error.what();
  }
  return -1;
}

// Gives the caller the same result as a SimError inside Guarded, for checks that need no machine
// and so take no lock.
std::int32_t Refuse(const std::string& why) {
  lastError = why;
  return -1;
}

}  // namespace

extern "C" {

void DmxSimReset(void) {
  Machine& machine = Machine::Instance();
  auto lock = machine.Lock();
  machine.Reset();
}

int32_t DmxSimLoadConfig(const char* path) {
  if (path == nullptr) return Refuse("no path");
  return Guarded([&](Machine& m) { dmx::sim::ApplyConfigFile(path, m.Parts()); });
}

int32_t DmxSimGetLastError(char* buffer, int32_t capacity) {
  return CopyText(lastError, buffer, capacity);
}

int32_t DmxSimAddIsaCard(int32_t base, int32_t model) {
  return Guarded([&](Machine& m) { m.Parts().AddCard(base, model); });
}

int32_t DmxSimSetCardFaultyByte(int32_t base, int32_t address, uint8_t readsAs) {
  return Guarded([&](Machine& m) {
    auto& card = m.Parts().Card(base);
    if (address < 0 || address > 65535) throw SimError("card memory ends at 65535");
    card.SetFaultyByte(static_cast<std::uint32_t>(address), readsAs);
  });
}

int32_t DmxSimSetCardId(int32_t base, int32_t id) {
  return Guarded([&](Machine& m) {
    auto& card = m.Parts().Card(base);
    if (id < -1 || id > 255) throw SimError("a card identifier is 0..255, or -1");
    card.SetIdOverride(id);
  });
}

int32_t DmxSimReadCardMemory(int32_t base, int32_t address, uint8_t* buffer, int32_t count) {
  if (Guarded([&](Machine& m) {
        auto& card = m.Parts().Card(base);
        // The sum is taken in 64 bits because address + count can pass the 32-bit range, and a
        // wrapped negative sum would slip through the test. Address 65535 with count 1 gives 65536
        // and is accepted; with count 2 it is refused.
        if (address < 0 || count < 0 || address + static_cast<std::int64_t>(count) > 65536) {
          throw SimError("card memory ends at 65535");
        }
        if (count > 0 && buffer == nullptr) throw SimError("no buffer");
        for (std::int32_t i = 0; i < count; ++i) {
          buffer[i] = card.Peek(static_cast<std::uint32_t>(address + i));
        }
      }) != 0) {
    return -1;
  }
  return count;
}

int32_t DmxSimGetCardState(int32_t base, DmxSimCardState* state) {
  if (state == nullptr) return Refuse("no state");
  return Guarded([&](Machine& m) { *state = m.Parts().Card(base).State(); });
}

int32_t DmxSimMakeFirmwareImage(int32_t image, uint8_t* buffer, int32_t capacity) {
  const auto bytes = dmx::sim::MakeFirmwareImage(image);
  if (bytes.empty()) return Refuse("no firmware image " + std::to_string(image) + " (12, 16, 17)");
  const auto length = static_cast<std::int32_t>(bytes.size());
  // All or nothing: a buffer that is too small is left untouched, not filled in part. The length
  // is returned either way, so a first call with a null buffer tells how much room a second one
  // needs.
  if (buffer != nullptr && capacity >= length) std::copy(bytes.begin(), bytes.end(), buffer);
  return length;
}

int32_t DmxSimWriteFirmwareFiles(const char* folder) {
  if (folder == nullptr) return Refuse("no folder");
  for (std::int32_t image : {DMXSIM_IMAGE_12, DMXSIM_IMAGE_16, DMXSIM_IMAGE_17}) {
    const auto bytes = dmx::sim::MakeFirmwareImage(image);
    const std::string path = std::string(folder) + "/" + dmx::sim::FirmwareFileName(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close, which flushes, so one check covers a failed open, a failed write and a
    // failed flush. Files written before the failing one stay in the folder.
    if (!file) return Refuse("cannot write " + path);
  }
  return 0;
}

int32_t DmxSimSetParallelBase(int32_t base) {
  return Guarded([&](Machine& m) { m.Parts().SetParallelBase(base); });
}

int32_t DmxSimSetParallelStatus(int32_t mode, int32_t busyPolls) {
  return Guarded([&](Machine& m) {
    // DMXSIM_PARALLEL_FIXED is refused here because it needs a status byte, which this call does
    // not carry.
    if (mode != DMXSIM_PARALLEL_READY && mode != DMXSIM_PARALLEL_BUSY &&
        mode != DMXSIM_PARALLEL_ABSENT) {
      throw SimError("parallel status mode is READY, BUSY or ABSENT");
    }
    m.Parts().Parallel().SetStatus(mode, busyPolls);
  });
}

void DmxSimSetParallelStatusByte(uint8_t status) {
  Guarded([&](Machine& m) { m.Parts().Parallel().SetStatusByte(status); });
}

void DmxSimSetParallelControl(uint8_t control) {
  Guarded([&](Machine& m) { m.Parts().Parallel().SetControl(control); });
}

void DmxSimGetParallelState(DmxSimParallelState* state) {
  // With no return value to carry a refusal, a null state is ignored and the last error stays as
  // it was.
  if (state == nullptr) return;
  Guarded([&](Machine& m) { *state = m.Parts().Parallel().State(); });
}

int32_t DmxSimGetParallelCommand(int32_t index, DmxSimParallelCommand* command) {
  if (command == nullptr) return Refuse("no command");
  return Guarded([&](Machine& m) {
    const auto& commands = m.Parts().Parallel().Decoder().Commands();
    if (index < 0 || static_cast<std::size_t>(index) >= commands.Size()) {
      throw SimError("no command " + std::to_string(index));
    }
    *command = commands[static_cast<std::size_t>(index)];
  });
}

int32_t DmxSimGetParallelBytes(uint8_t* buffer, int32_t capacity) {
  std::int32_t total = 0;
  Guarded([&](Machine& m) {
    const auto& bytes = m.Parts().Parallel().Decoder().Bytes();
    total = static_cast<std::int32_t>(bytes.Size());
    // A null buffer or a capacity of 0 or less copies nothing and just gives the size. With 10
    // bytes held and capacity 4, the first four are copied and 10 is returned.
    for (std::int32_t i = 0; buffer != nullptr && i < std::min(capacity, total); ++i) {
      buffer[i] = bytes[static_cast<std::size_t>(i)];
    }
  });
  return total;
}

void DmxSimSetInpOutDriverOpen(int32_t open) {
  Guarded([&](Machine& m) { m.Parts().InpOut().SetOpen(open != 0); });
}

void DmxSimGetInpOutState(DmxSimInpOutState* state) {
  if (state == nullptr) return;
  Guarded([&](Machine& m) { *state = m.Parts().InpOut().State(); });
}

void DmxSimSetUsbIdentification(int32_t identification) {
  Guarded([&](Machine& m) { m.Parts().Usb().SetIdentification(identification); });
}

void DmxSimGetUsbState(DmxSimUsbState* state) {
  if (state == nullptr) return;
  Guarded([&](Machine& m) { *state = m.Parts().Usb().State(); });
}

void DmxSimGetLibraryState(DmxSimLibraryState* state) {
  if (state == nullptr) return;
  Guarded([&](Machine& m) { *state = m.Parts().Library().State(); });
}

int32_t DmxSimSetDevice(int32_t device, int32_t present, int32_t requestSucceeds, int32_t word0,
                        int32_t word1) {
  return Guarded([&](Machine& m) {
    // Any nonzero flag counts as true and is stored as 1, so a `present` of 5 reads back as 1 from
    // DmxSimGetDeviceState.
    m.Parts().Device(device).Configure(present != 0, requestSucceeds != 0, word0, word1);
  });
}

int32_t DmxSimGetDeviceState(int32_t device, DmxSimDeviceState* state) {
  if (state == nullptr) return Refuse("no state");
  return Guarded([&](Machine& m) { *state = m.Parts().Device(device).State(); });
}

int32_t DmxSimGetRecordCount(void) {
  std::int32_t count = 0;
  Guarded([&](Machine& m) { count = static_cast<std::int32_t>(m.History().Entries().Size()); });
  return count;
}

// Indices count from the oldest entry still kept. Once the record is full, each new entry moves
// the others down by one, so what was entry 5 is then entry 4; an index is not a lasting name for
// an entry.
int32_t DmxSimGetRecordEntry(int32_t index, DmxSimEntry* entry) {
  if (entry == nullptr) return Refuse("no entry");
  return Guarded([&](Machine& m) {
    const auto& entries = m.History().Entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.Size()) {
      throw SimError("no record entry " + std::to_string(index));
    }
    *entry = entries[static_cast<std::size_t>(index)];
  });
}

int32_t DmxSimFormatRecordEntry(int32_t index, char* buffer, int32_t capacity) {
  std::string text;
  if (Guarded([&](Machine& m) {
        const auto& entries = m.History().Entries();
        if (index < 0 || static_cast<std::size_t>(index) >= entries.Size()) {
          throw SimError("no record entry " + std::to_string(index));
        }
        // Formatted into a local string under the lock; the copy to the caller's buffer comes
        // after the lock is released and no longer depends on the entry being there.
        text = dmx::sim::Record::Format(entries[static_cast<std::size_t>(index)]);
      }) != 0) {
    return -1;
  }
  return CopyText(text, buffer, capacity);
}

int64_t DmxSimGetRecordDropped(void) {
  std::int64_t dropped = 0;
  Guarded([&](Machine& m) { dropped = m.History().Entries().Dropped(); });
  return dropped;
}

void DmxSimClearRecord(void) {
  Guarded([&](Machine& m) { m.History().Clear(); });
}

uint8_t DmxSimReadPort(uint32_t port) {
  // Stays 0xFF if the call throws, so the caller sees the same value as from a port nobody
  // decodes; only the last error tells the two apart.
  std::uint8_t value = 0xFF;
  Guarded([&](Machine& m) { value = m.ReadPort(port); });
  return value;
}

void DmxSimWritePort(uint32_t port, uint8_t value) {
  Guarded([&](Machine& m) { m.WritePort(port, value); });
}

uint8_t DmxSimInpOutReadPort(uint32_t port) {
  std::uint8_t value = 0;
  Guarded([&](Machine& m) { value = m.InpOutReadPort(port); });
  return value;
}

void DmxSimInpOutWritePort(uint32_t port, uint8_t value) {
  Guarded([&](Machine& m) { m.InpOutWritePort(port, value); });
}

int32_t DmxSimInpOutDriverQuery(void) {
  std::int32_t answer = 0;
  Guarded([&](Machine& m) { answer = m.InpOutDriverQuery(); });
  return answer;
}

int32_t DmxSimRunUsbCommand(int32_t command, int32_t parameter, const uint8_t* buffer) {
  // Stays 0 if the call throws, which a caller of command 1 reads as no interface.
  std::int32_t result = 0;
  Guarded([&](Machine& m) { result = m.RunUsbCommand(command, parameter, buffer); });
  return result;
}

void DmxSimCallLibrary(int32_t function, int32_t cardAddress, int32_t a, int32_t b) {
  Guarded([&](Machine& m) { m.CallLibrary(function, cardAddress, a, b); });
}

void DmxSimSendLibraryFrame(int32_t cardAddress, const int32_t* levels) {
  Guarded([&](Machine& m) { m.SendLibraryFrame(cardAddress, levels); });
}

int32_t DmxSimOpenDevice(int32_t device, int32_t handle) {
  bool opened = false;
  // An exception sets the last error; a plain false from OpenDevice also ends as -1 but leaves
  // that text alone.
  if (Guarded([&](Machine& m) { opened = m.OpenDevice(device, handle); }) != 0) return -1;
  return opened ? 0 : -1;
}

// The input bytes are not looked at: their pointer is dropped here and only their length goes on
// to the machine.
int32_t DmxSimRequestDevice(int32_t device, int32_t handle, uint32_t code, const void*,
                            uint32_t inputLength, void* output, uint32_t outputLength,
                            uint32_t* bytesReturned) {
  bool done = false;
  std::uint32_t returned = 0;
  if (Guarded([&](Machine& m) {
        done = m.RequestDevice(device, handle, code, inputLength, output, outputLength, returned);
      }) != 0) {
    return -1;
  }
  // Written after a request that came back false as well, so the caller does not keep an old
  // count; after an exception it is left untouched. Going through a local lets the caller pass
  // null.
  if (bytesReturned != nullptr) *bytesReturned = returned;
  return done ? 0 : -1;
}

// Reports nothing back: the interposer has already dropped its slot for the descriptor and closes
// it afterwards whatever happens here.
void DmxSimCloseDevice(int32_t device, int32_t handle) {
  Guarded([&](Machine& m) { m.CloseDevice(device, handle); });
}

}  // extern "C"
