// dmxsim_firmware FOLDER: writes the simulated cards' firmware files VTHDMX12.BIN,
// VTHDMX16.BIN and VTHDMX17.BIN into FOLDER, where the card plug-in looks for them.
#include <cstdio>

#include "sim/dmxsim.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dmxsim_firmware FOLDER\n");
    return 2;
  }
  if (DmxSimWriteFirmwareFiles(argv[1]) != 0) {
    char reason[512];
    DmxSimGetLastError(reason, sizeof reason);
    std::fprintf(stderr, "dmxsim_firmware: %s\n", reason);
    return 1;
  }
  return 0;
}
