#include "sim/machine_summary.h"

#include <cstdlib>
#include <string>

#include "sim/dmxsim.h"

namespace dmx::sim {
namespace {

constexpr int kShownChannels = 16;

const char* ModelName(std::int32_t model) {
  switch (model) {
    case DMXSIM_MODEL_1512A:
      return "1512A";
    case DMXSIM_MODEL_1512B_LC:
      return "1512B-LC";
    case DMXSIM_MODEL_1512B:
      return "1512B";
    case DMXSIM_MODEL_1512C:
      return "1512C";
    default:
      return "?";
  }
}

// The two special values are tested first, since they would otherwise be formatted as file
// numbers. Any other value goes into the name, so 12 gives "VTHDMX12.BIN".
std::string ImageName(std::int32_t image) {
  if (image == DMXSIM_IMAGE_NONE) return "none";
  if (image == DMXSIM_IMAGE_BAD) return "not a valid image";
  return "VTHDMX" + std::to_string(image) + ".BIN";
}

// Callers must pass at least kShownChannels elements, because the loop has no length to check. The
// cast to int lets "%d" print whatever element type the array has.
template <typename Level>
void PrintLevels(std::FILE* out, const char* what, const Level* levels) {
  std::fprintf(out, "  %s, channels 1-%d:", what, kShownChannels);
  for (int i = 0; i < kShownChannels; ++i) std::fprintf(out, " %d", static_cast<int>(levels[i]));
  std::fputc('\n', out);
}

void PrintCards(std::FILE* out) {
  for (std::int32_t base : {256, 288, 320, 352}) {
    DmxSimCardState card{};
    // A nonzero result means there is no state to print for this address, so the loop moves on to
    // the next one.
    if (DmxSimGetCardState(base, &card) != 0) continue;
    std::fprintf(out, "ISA card %s at &H%X: %d firmware start(s), last image %s, identifier %d\n",
                 ModelName(card.model), static_cast<unsigned>(base), card.starts,
                 ImageName(card.image).c_str(), card.id);
    std::uint8_t levels[kShownChannels] = {};
    // The levels are printed only after a complete read of 16 bytes; a shorter or failed one
    // leaves the line out instead of showing zeros as if they were card contents.
    if (DmxSimReadCardMemory(base, 1024, levels, kShownChannels) == kShownChannels) {
      PrintLevels(out, "DMX area of card memory (from 1024)", levels);
    }
  }
}

void PrintParallel(std::FILE* out) {
  DmxSimParallelState port{};
  DmxSimGetParallelState(&port);
  if (port.bytes == 0 && port.statusReads == 0) return;
  std::fprintf(out, "DMXPCP interface at &H%X: %d status reads, %d bytes, %d commands\n",
               static_cast<unsigned>(port.base), port.statusReads, port.bytes, port.commands);
  std::fputs("  commands:", out);
  // Caps the list at 24 commands. With 30 commands, 24 are printed, followed by "... (6 more)".
  const int shown = port.commands < 24 ? port.commands : 24;
  for (int i = 0; i < shown; ++i) {
    DmxSimParallelCommand command{};
    if (DmxSimGetParallelCommand(i, &command) != 0) break;
    std::fprintf(out, " %c", command.letter);
    for (int a = 0; a < command.argumentCount; ++a) std::fprintf(out, " %d", command.arguments[a]);
    if (i + 1 < shown) std::fputc(',', out);
  }
  if (port.commands > shown) std::fprintf(out, " ... (%d more)", port.commands - shown);
  std::fputc('\n', out);
  PrintLevels(out, "levels set by \"d\"", port.levels);
}

void PrintInpOut(std::FILE* out) {
  DmxSimInpOutState inpOut{};
  DmxSimGetInpOutState(&inpOut);
  if (inpOut.queries == 0 && inpOut.lostAccesses == 0) return;
  std::fprintf(out, "InpOut library, driver %s: asked %d time(s), %d port access(es) lost\n",
               inpOut.driverOpen != 0 ? "open" : "not open", inpOut.queries, inpOut.lostAccesses);
}

void PrintUsb(std::FILE* out) {
  DmxSimUsbState usb{};
  DmxSimGetUsbState(&usb);
  if (usb.commands == 0) return;
  std::fprintf(out, "USB interface (identification %d): %d commands, %d frames, %d keep-alives\n",
               usb.identification, usb.commands, usb.frames, usb.keepAlives);
  if (usb.frames > 0) PrintLevels(out, "last frame", usb.lastFrame);
}

void PrintLibrary(std::FILE* out) {
  DmxSimLibraryState library{};
  DmxSimGetLibraryState(&library);
  if (library.inits == 0 && library.sends == 0) return;
  std::fprintf(out, "PC-card/PCI library: DMXINIT %d, DMXDRIVE %d, DMXDRIVE2 %d, DMXSEND %d\n",
               library.inits, library.drives, library.drive2s, library.sends);
  if (library.sends > 0) {
    std::fprintf(out, "  last frame sent to address %d\n", library.lastSendAddress);
    PrintLevels(out, "last frame", library.lastFrame);
  }
}

std::string& SummaryPath() {
  // The string is allocated once and not deleted, so it still exists when the exit handler reads
  // it, whatever the order in which static objects are destroyed.
  static auto* path = new std::string();
  return *path;
}

void WriteSummaryFile() {
  // Mode "w" replaces a summary left at this path by an earlier run.
  std::FILE* out = std::fopen(SummaryPath().c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "dmxsim: cannot write DMXSIM_SUMMARY '%s'\n", SummaryPath().c_str());
    return;
  }
  WriteMachineSummary(out);
  std::fclose(out);
}

}  // namespace

void WriteMachineSummary(std::FILE* out) {
  PrintCards(out);
  PrintParallel(out);
  PrintInpOut(out);
  PrintUsb(out);
  PrintLibrary(out);
}

void ScheduleSummaryAtExit() {
  const char* path = std::getenv("DMXSIM_SUMMARY");
  if (path == nullptr || *path == '\0') return;
  // The text is copied because the environment's own storage may change before exit, and it is in
  // place before the handler that needs it is registered.
  SummaryPath() = path;
  std::atexit(WriteSummaryFile);
}

}  // namespace dmx::sim
