// dmxsim_device_probe FILE: opens the two DMX device drivers through the platform's own device
// code, sends each its query and prints what came back; then opens FILE and asks a pipe for its
// byte count, to show that everything else still reaches the system. Run under the interposer.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix_device_drivers.h"

namespace {

void Probe(dmx::posix::PosixDeviceDrivers& drivers, const char* label, const char* name,
           std::uint32_t access, std::uint32_t share, std::uint32_t code, std::size_t inputLength,
           std::size_t outputWords) {
  const std::int32_t handle = drivers.Open(name, access, share);
  std::printf("%s open %s\n", label,
              handle == dmx::platform::DeviceDrivers::kInvalidHandle ? "failed" : "ok");
  if (handle == dmx::platform::DeviceDrivers::kInvalidHandle) return;
  std::array<std::uint8_t, 4> input{};
  std::array<std::int32_t, 5> output{256, 0, 0, 0, 0};
  std::uint32_t returned = 0;
  const bool done = drivers.Control(
      handle, code, std::span<std::uint8_t>(input.data(), inputLength),
      std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(output.data()), outputWords * 4),
      returned);
  if (done) {
    std::printf("%s control ok bytes %u words %d %d\n", label, returned, output[0], output[1]);
  } else {
    std::printf("%s control failed\n", label);
  }
  std::printf("%s close %s\n", label, drivers.Close(handle) ? "ok" : "failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  dmx::posix::PosixDeviceDrivers drivers;
  Probe(drivers, "pccard", "\\\\.\\dmxcard.vxd", dmx::platform::DeviceDrivers::kNoAccess,
        dmx::platform::DeviceDrivers::kNoSharing, 1, 0, 2);
  Probe(drivers, "pci", "\\\\.\\dmxpci.vxd", dmx::platform::DeviceDrivers::kGenericRead,
        dmx::platform::DeviceDrivers::kShareRead, 0x9C406800u, 4, 5);

  const int file = open(argv[1], O_RDONLY);
  char first = 0;
  std::printf("file open %s\n", file >= 0 && read(file, &first, 1) == 1 ? "ok" : "failed");
  if (file >= 0) close(file);

  int ends[2];
  if (pipe(ends) != 0) return 1;
  if (write(ends[1], "abc", 3) != 3) return 1;
  int pending = 0;
  std::printf("pipe FIONREAD %d\n", ioctl(ends[0], FIONREAD, &pending) == 0 ? pending : -1);
  return 0;
}
