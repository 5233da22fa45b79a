#include "platform/posix/posix_module_files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "contract/runtime_error.h"
#include "platform/class_registry.h"

namespace dmx::posix {

std::string PosixModuleFiles::Folder() {
  std::string path = ThisModulePath();
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool PosixModuleFiles::Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::uint8_t> PosixModuleFiles::Read(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw RuntimeError(error::kPathFileAccess,
                       "Path/File access error: '" + path + "': " + std::strerror(errno));
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      close(fd);
      throw RuntimeError(error::kPathFileAccess,
                         "Path/File access error: '" + path + "': " + std::strerror(code));
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  close(fd);
  return data;
}

}  // namespace dmx::posix
