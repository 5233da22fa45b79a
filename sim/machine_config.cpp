// Configuration of the simulated machine: a key file (DMXSIM_CONFIG, or DmxSimLoadConfig).
// Comments are lines starting with '#'. Numbers are decimal, or hexadecimal after "0x" or "&H".
// Every group and key is optional; an unknown group, key or value refuses the whole file.
//
//   [card BASE]        an ISA card; BASE is 256, 288, 320 or 352 (0x100, 0x120, 0x140, 0x160)
//   model=1512B        1512A, 1512B-LC, 1512B or 1512C
//   faulty=16:0;17:0x3F  cells that fail to hold what is written: ADDRESS:VALUE read for ever
//   id=5               identifier the card sets at every start, whatever its firmware
//
//   [parallel]
//   base=0x378         the port's base (default 0x378)
//   status=ready       ready, busy, absent (no interface), or a byte the status register reads
//   busy_polls=3       with status=ready: the first N status reads answer busy
//   control=0xC4       the control register's value at start
//
//   [usb]
//   identification=11  answer to command 1: 1 USBDMX1, 11 USBDMX2, 3 another model, else none
//
//   [inpout]           the port library with a driver of its own (inpout32.dll, inpoutx64.dll)
//   driver_open=false  its driver is not installed yet: the library reads 0 and drops writes
//
//   [pccard]           /dev/dmxcard      [pci]   /dev/dmxpci
//   present=true       the device opens (default true once the group is there)
//   request=succeeds   or fails
//   identified=true    false: the driver answers its not-identified marker in word 0
//   address=0x800      the address value the driver reports
#include "sim/machine_config.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "sim/key_file_text.h"
#include "sim/sim_error.h"

namespace dmx::sim {
namespace {

std::string Strip(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::int64_t ParseNumber(std::string_view text, const std::string& what) {
  std::string_view digits = text;
  bool negative = false;
  if (digits.starts_with('-')) {
    negative = true;
    digits.remove_prefix(1);
  }
  int radix = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X") || digits.starts_with("&H") ||
      digits.starts_with("&h")) {
    radix = 16;
    digits.remove_prefix(2);
  }
  // Ten digits at most, so the value cannot overflow; unsigned, so no second sign gets in.
  std::uint64_t value = 0;
  const char* last = digits.data() + digits.size();
  const auto [end, ec] = std::from_chars(digits.data(), last, value, radix);
  if (digits.empty() || digits.size() > 10 || ec != std::errc() || end != last)
    throw SimError(what + ": '" + std::string(text) + "' is not a number");
  const auto signedValue = static_cast<std::int64_t>(value);
  return negative ? -signedValue : signedValue;
}

std::int32_t ParseInRange(std::string_view text, std::int64_t low, std::int64_t high,
                          const std::string& what) {
  const std::int64_t value = ParseNumber(text, what);
  if (value < low || value > high) {
    throw SimError(what + ": " + std::string(text) + " is outside " + std::to_string(low) + ".." +
                   std::to_string(high));
  }
  return static_cast<std::int32_t>(value);
}

// One group's keys, each read at most once; what is left over at the end is unknown.
class Group {
 public:
  Group(const KeyFileText& file, std::string name) : file_(file), name_(std::move(name)) {
    for (const std::string& key : file_.Keys(name_)) unread_.insert(key);
  }

  bool Has(const char* key) const { return unread_.count(key) != 0; }

  std::string Text(const char* key) {
    unread_.erase(key);
    return Strip(file_.Value(name_, key));
  }

  std::int32_t Number(const char* key, std::int64_t low, std::int64_t high) {
    return ParseInRange(Text(key), low, high, Where(key));
  }

  bool Boolean(const char* key) {
    const std::string text = Text(key);
    if (text == "true" || text == "1" || text == "yes") return true;
    if (text == "false" || text == "0" || text == "no") return false;
    throw SimError(Where(key) + ": '" + text + "' is not true or false");
  }

  std::vector<std::string> List(const char* key) {
    unread_.erase(key);
    std::vector<std::string> list;
    for (const std::string& value : file_.List(name_, key)) {
      std::string item = Strip(value);
      if (!item.empty()) list.push_back(item);
    }
    return list;
  }

  std::string Where(const char* key) const { return "[" + name_ + "] " + key; }

  void CheckAllRead() const {
    if (!unread_.empty()) throw SimError("unknown key " + Where(unread_.begin()->c_str()));
  }

 private:
  const KeyFileText& file_;
  std::string name_;
  std::set<std::string> unread_;
};

std::int32_t ParseModel(const std::string& text, const std::string& what) {
  if (text == "1512A") return DMXSIM_MODEL_1512A;
  if (text == "1512B-LC") return DMXSIM_MODEL_1512B_LC;
  if (text == "1512B") return DMXSIM_MODEL_1512B;
  if (text == "1512C") return DMXSIM_MODEL_1512C;
  throw SimError(what + ": unknown model '" + text + "' (1512A, 1512B-LC, 1512B, 1512C)");
}

void ApplyCard(Group& group, std::int32_t base, Hardware& hardware) {
  if (!group.Has("model")) throw SimError(group.Where("model") + " is missing");
  hardware.AddCard(base, ParseModel(group.Text("model"), group.Where("model")));
  IsaCard& card = hardware.Card(base);
  if (group.Has("faulty")) {
    const std::string what = group.Where("faulty");
    for (const std::string& item : group.List("faulty")) {
      const auto colon = item.find(':');
      if (colon == std::string::npos)
        throw SimError(what + ": '" + item + "' is not ADDRESS:VALUE");
      const auto address = ParseInRange(std::string_view(item).substr(0, colon), 0, 65535, what);
      const auto value = ParseInRange(std::string_view(item).substr(colon + 1), 0, 255, what);
      card.SetFaultyByte(static_cast<std::uint32_t>(address), static_cast<std::uint8_t>(value));
    }
  }
  if (group.Has("id")) card.SetIdOverride(group.Number("id", 0, 255));
}

void ApplyParallel(Group& group, Hardware& hardware) {
  ParallelPort& port = hardware.Parallel();
  if (group.Has("base")) hardware.SetParallelBase(group.Number("base", 1, 0xFFFD));
  std::int32_t busyPolls = 0;
  const bool hasBusyPolls = group.Has("busy_polls");
  if (hasBusyPolls) busyPolls = group.Number("busy_polls", 0, 1000000000);
  if (group.Has("status")) {
    const std::string status = group.Text("status");
    if (status == "ready") {
      port.SetStatus(DMXSIM_PARALLEL_READY, busyPolls);
    } else if (status == "busy") {
      port.SetStatus(DMXSIM_PARALLEL_BUSY, 0);
    } else if (status == "absent") {
      port.SetStatus(DMXSIM_PARALLEL_ABSENT, 0);
    } else {
      port.SetStatusByte(static_cast<std::uint8_t>(ParseInRange(
          status, 0, 255, group.Where("status") + " (ready, busy, absent or a byte)")));
    }
    if (hasBusyPolls && status != "ready") {
      throw SimError(group.Where("busy_polls") + " goes with status=ready");
    }
  } else if (hasBusyPolls) {
    port.SetStatus(DMXSIM_PARALLEL_READY, busyPolls);
  }
  if (group.Has("control")) {
    port.SetControl(static_cast<std::uint8_t>(group.Number("control", 0, 255)));
  }
}

void ApplyDevice(Group& group, std::int32_t device, Hardware& hardware) {
  bool present = true;
  bool succeeds = true;
  bool identified = true;
  std::int32_t address = 0;
  if (group.Has("present")) present = group.Boolean("present");
  if (group.Has("request")) {
    const std::string request = group.Text("request");
    if (request != "succeeds" && request != "fails") {
      throw SimError(group.Where("request") + ": '" + request + "' is not succeeds or fails");
    }
    succeeds = request == "succeeds";
  }
  if (group.Has("identified")) identified = group.Boolean("identified");
  if (group.Has("address")) address = group.Number("address", INT32_MIN, INT32_MAX);
  if (device == DMXSIM_DEVICE_PCCARD) {
    hardware.Device(device).Configure(present, succeeds, identified ? address : 0x12341234, 0);
  } else {
    hardware.Device(device).Configure(present, succeeds, identified ? 0 : 0x12341235, address);
  }
}

}  // namespace

void ApplyConfigFile(const std::string& path, Hardware& hardware) {
  Hardware staged = hardware;
  try {
    const KeyFileText file = KeyFileText::Load(path);
    for (const std::string& name : file.Groups()) {
      Group group(file, name);
      if (name.starts_with("card ")) {
        const auto base =
            ParseInRange(std::string_view(name).substr(5), 0, 0xFFFF, "[" + name + "]");
        ApplyCard(group, base, staged);
      } else if (name == "parallel") {
        ApplyParallel(group, staged);
      } else if (name == "usb") {
        if (group.Has("identification")) {
          staged.Usb().SetIdentification(group.Number("identification", INT32_MIN, INT32_MAX));
        }
      } else if (name == "inpout") {
        if (group.Has("driver_open")) staged.InpOut().SetOpen(group.Boolean("driver_open"));
      } else if (name == "pccard") {
        ApplyDevice(group, DMXSIM_DEVICE_PCCARD, staged);
      } else if (name == "pci") {
        ApplyDevice(group, DMXSIM_DEVICE_PCI, staged);
      } else {
        throw SimError("unknown group [" + name + "]");
      }
      group.CheckAllRead();
    }
  } catch (const SimError& fault) {
    throw SimError(path + ": " + fault.what());
  }
  hardware = std::move(staged);
}

}  // namespace dmx::sim
