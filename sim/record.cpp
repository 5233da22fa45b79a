#include "sim/record.h"

#include <cinttypes>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "sim/device_driver.h"

namespace dmx::sim {
namespace {

// Formats twice: the first call only measures, the second writes. The extra character makes room
// for the terminating null and is then cut off; an error or empty result gives an empty string.
std::string Printf(const char* format, auto... arguments) {
  const int length = std::snprintf(nullptr, 0, format, arguments...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, arguments...);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

const char* LibraryFunctionName(std::int32_t function) {
  switch (function) {
    case DMXSIM_FUNCTION_DMXINIT:
      return "DMXINIT";
    case DMXSIM_FUNCTION_DMXDRIVE:
      return "DMXDRIVE";
    case DMXSIM_FUNCTION_DMXDRIVE2:
      return "DMXDRIVE2";
    case DMXSIM_FUNCTION_DMXSEND:
      return "DMXSEND";
    default:
      return "?";
  }
}

const char* DevicePath(std::int32_t device) {
  const char* path = DeviceDriver::PathOf(device);
  return path != nullptr ? path : "?";
}

std::string UsbBuffer(std::int32_t firstByte) {
  // A negative first byte stands for a call without a buffer, since a real byte is 0 to 255.
  return firstByte < 0 ? std::string("no buffer") : Printf("buffer 0x%02X", firstByte);
}

}  // namespace

Record::~Record() {
  if (file_ != nullptr) std::fclose(file_);
}

void Record::Add(const DmxSimEntry& entry) {
  entries_.Add(entry);
  if (file_ == nullptr) return;
  // Line by line, so what the interface received is there even if the host dies.
  std::fprintf(file_, "%s\n", Format(entry).c_str());
  std::fflush(file_);
}

bool Record::AppendTo(const std::string& path) {
  // The earlier file is closed before the new one is tried. If opening fails, file_ is null and
  // later entries are kept in memory only.
  if (file_ != nullptr) std::fclose(file_);
    // Not inherited by programs the host starts.
#if defined(_WIN32)
  file_ = std::fopen(path.c_str(), "aN");
  const long process = _getpid();
#else
  file_ = std::fopen(path.c_str(), "ae");
  const long process = getpid();
#endif
  if (file_ == nullptr) return false;
  // Runs that append to the same file are told apart by this line.
  std::fprintf(file_, "# machine started, process %ld\n", process);
  std::fflush(file_);
  return true;
}

std::string Record::Format(const DmxSimEntry& e) {
  const std::int32_t* v = e.values;
  switch (e.kind) {
    case DMXSIM_ENTRY_PORT_READ:
      return Printf("in 0x%X -> 0x%02X", e.address, static_cast<unsigned>(v[0]));
    case DMXSIM_ENTRY_PORT_WRITE:
      return Printf("out 0x%X <- 0x%02X", e.address, static_cast<unsigned>(v[0]));
    case DMXSIM_ENTRY_LOST_PORT_READ:
      return Printf("in 0x%X -> 0x%02X, lost: port driver not open", e.address,
                    static_cast<unsigned>(v[0]));
    case DMXSIM_ENTRY_LOST_PORT_WRITE:
      return Printf("out 0x%X <- 0x%02X, lost: port driver not open", e.address,
                    static_cast<unsigned>(v[0]));
    case DMXSIM_ENTRY_PORT_DRIVER_QUERY:
      return Printf("IsInpOutDriverOpen() -> %" PRId32, v[0]);
    case DMXSIM_ENTRY_USB:
      return Printf("DasHardCommand(%" PRId32 ", %" PRId32 ", %s) -> %" PRId32, v[0], v[1],
                    UsbBuffer(v[3]).c_str(), v[2]);
    case DMXSIM_ENTRY_LIBRARY:
      if (e.function == DMXSIM_FUNCTION_DMXSEND) {
        return Printf("DMXSEND(%" PRId32 ", levels %" PRId32 " %" PRId32 " ...)", v[0], v[1], v[2]);
      }
      return Printf("%s(%" PRId32 ", %" PRId32 ", %" PRId32 ")", LibraryFunctionName(e.function),
                    v[0], v[1], v[2]);
    case DMXSIM_ENTRY_DEVICE_OPEN:
      if (v[0] < 0) return Printf("open %s -> absent", DevicePath(e.function));
      return Printf("open %s -> handle %" PRId32, DevicePath(e.function), v[0]);
    case DMXSIM_ENTRY_DEVICE_REQUEST:
      return Printf(
          "ioctl %s handle %" PRId32 " code 0x%08X input %" PRId32 " output %" PRId32 " -> %s",
          DevicePath(e.function), v[0], e.address, v[1], v[2], v[3] == 0 ? "ok" : "failed");
    case DMXSIM_ENTRY_DEVICE_CLOSE:
      return Printf("close %s handle %" PRId32, DevicePath(e.function), v[0]);
    default:
      return Printf("entry kind %" PRId32, e.kind);
  }
}

}  // namespace dmx::sim
