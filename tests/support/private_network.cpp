/*
 * Moves the caller into a new network namespace and raises loopback there, reporting the outcome
 * as text in which empty means success. The steps depend on each other: the namespace is made
 * first, a non-root user is then mapped into it, and only then can loopback be configured. unshare
 * acts on the calling thread, so this belongs before other threads are started.
 */
#include "tests/support/private_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace dmx::test {
namespace {

// The stream is closed before it is tested, because buffered text may reach the kernel only then
// and a refusal would otherwise be missed.
bool WriteFile(const char* path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.close();
  return static_cast<bool>(file);
}

// Reads errno, so it has to be called straight after the call that failed.
std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string BringLoopbackUp() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Reason("cannot open a socket to configure loopback");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string failure;
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    failure = Reason("cannot read the flags of lo");
  } else {
    // The flags read before are kept and only IFF_UP is added.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) failure = Reason("cannot bring lo up");
  }
  close(fd);
  return failure;
}

std::string Enter() {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNET) != 0) return Reason("cannot make a private network namespace");
    return BringLoopbackUp();
  }
  // The ids are read before unshare, since until the maps are written the new user namespace does
  // not show the real ones. For uid 1000 the map line is "1000 1000 1". An unprivileged process
  // must deny setgroups before it may write gid_map.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    return Reason(
        "cannot make a private network namespace (run as root, or allow unprivileged user "
        "namespaces)");
  }
  // The capabilities the new namespace grants last until the next exec: enough to bring
  // loopback up, while the children run as the user.
  if (!WriteFile("/proc/self/setgroups", "deny") ||
      !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
    return Reason("cannot map the user into the new user namespace");
  }
  return BringLoopbackUp();
}

}  // namespace

std::string EnterPrivateNetwork() {
  // The static runs Enter once and remembers a failure as well, so later calls return the same
  // reason without a retry.
  static const std::string failure = Enter();
  return failure;
}

}  // namespace dmx::test
