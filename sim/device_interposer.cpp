// libdmxsim_devices.so: an LD_PRELOAD interposer that serves the DMX device drivers
// /dev/dmxcard (PC card) and /dev/dmxpci (PCI) from the simulated machine, for runs of the
// host on simulated hardware:
//
//   LD_PRELOAD=build/default/bin/libdmxsim_devices.so dmxhost ...
//
// open of those two paths (by any of the open family) gets a descriptor on /dev/null that
// the machine then answers: ioctl with a dmx::posix::DeviceRequest, and close. Every other
// call goes on to the next definition in the search order.
//
// It cannot be used in an AddressSanitizer build: the sanitizer's runtime must come first in
// the preload list and would then see these definitions fight its own interceptors.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <dlfcn.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "base/exports.h"
#include "platform/posix/device_request.h"
#include "sim/dmxsim.h"

namespace {

// The device behind each descriptor handed out; a small table, since a plug-in keeps at most
// one open. Its lock is never held while the machine is called, so the machine's own file
// access cannot deadlock here.
struct Slot {
  int fd = -1;
  std::int32_t device = 0;
};
std::mutex slotsLock;
std::array<Slot, 64> slots;

std::int32_t DeviceAt(const char* path) {
  if (path == nullptr) return 0;
  if (std::strcmp(path, "/dev/dmxcard") == 0) return DMXSIM_DEVICE_PCCARD;
  if (std::strcmp(path, "/dev/dmxpci") == 0) return DMXSIM_DEVICE_PCI;
  return 0;
}

std::int32_t DeviceOf(int fd) {
  std::lock_guard<std::mutex> guard(slotsLock);
  for (const Slot& slot : slots) {
    if (slot.fd == fd) return slot.device;
  }
  return 0;
}

bool Remember(int fd, std::int32_t device) {
  std::lock_guard<std::mutex> guard(slotsLock);
  for (Slot& slot : slots) {
    if (slot.fd < 0) {
      slot = Slot{fd, device};
      return true;
    }
  }
  return false;
}

void Forget(int fd) {
  std::lock_guard<std::mutex> guard(slotsLock);
  for (Slot& slot : slots) {
    if (slot.fd == fd) slot = Slot{};
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using CloseFunction = int (*)(int);
using IoctlFunction = int (*)(int, unsigned long, ...);

// `name` is "open" or "open64", both variadic in the C library.
int RealOpen(const char* name, const char* path, int flags, mode_t mode) {
  static const OpenFunction plain = Next<OpenFunction>("open");
  static const OpenFunction large = Next<OpenFunction>("open64");
  const OpenFunction next = std::strcmp(name, "open64") == 0 ? large : plain;
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(path, flags, mode);
}

int RealClose(int fd) {
  static const CloseFunction close = Next<CloseFunction>("close");
  if (close == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return close(fd);
}

int OpenDevice(std::int32_t device) {
  const int fd = RealOpen("open", "/dev/null", O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (!Remember(fd, device)) {
    RealClose(fd);
    errno = EMFILE;
    return -1;
  }
  if (DmxSimOpenDevice(device, fd) != 0) {
    Forget(fd);
    RealClose(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

bool TakesMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int Open(const char* name, const char* path, int flags, mode_t mode) {
  if (std::int32_t device = DeviceAt(path)) return OpenDevice(device);
  return RealOpen(name, path, flags, mode);
}

int OpenAt(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  // Only absolute paths name a device, whatever dirfd is.
  if (std::int32_t device = DeviceAt(path)) return OpenDevice(device);
  static const OpenAtFunction plain = Next<OpenAtFunction>("openat");
  static const OpenAtFunction large = Next<OpenAtFunction>("openat64");
  const OpenAtFunction next = std::strcmp(name, "openat64") == 0 ? large : plain;
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(dirfd, path, flags, mode);
}

}  // namespace

extern "C" {

DMX_LIBRARY_EXPORT int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return Open("open", path, flags, mode);
}

DMX_LIBRARY_EXPORT int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return Open("open64", path, flags, mode);
}

// The checked forms that fortified builds call, under the C library's own names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
DMX_LIBRARY_EXPORT int __open_2(const char* path, int flags) {
  return Open("open", path, flags, 0);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier)
DMX_LIBRARY_EXPORT int __open64_2(const char* path, int flags) {
  return Open("open64", path, flags, 0);
}

DMX_LIBRARY_EXPORT int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return OpenAt("openat", dirfd, path, flags, mode);
}

DMX_LIBRARY_EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return OpenAt("openat64", dirfd, path, flags, mode);
}

DMX_LIBRARY_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const std::int32_t device = DeviceOf(fd);
  if (device == 0) {
    static const IoctlFunction next = Next<IoctlFunction>("ioctl");
    if (next == nullptr) {
      errno = ENOSYS;
      return -1;
    }
    return next(fd, request, argument);
  }
  auto* area = static_cast<dmx::posix::DeviceRequest*>(argument);
  if (area == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (DmxSimRequestDevice(device, fd, static_cast<std::uint32_t>(request), area->input,
                          area->inputLength, area->output, area->outputLength,
                          &area->bytesReturned) != 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}

DMX_LIBRARY_EXPORT int close(int fd) {
  if (const std::int32_t device = DeviceOf(fd)) {
    Forget(fd);
    DmxSimCloseDevice(device, fd);
  }
  return RealClose(fd);
}

}  // extern "C"
