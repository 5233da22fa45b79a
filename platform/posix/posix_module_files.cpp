#include "platform/posix/posix_module_files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/runtime_error.h"

namespace dmx::platform {

std::string ThisModulePath() {
  Dl_info info{};
  // Looks up the loaded object that holds this function's own address, so a shared library finds
  // itself and not the host program.
  if (dladdr(reinterpret_cast<const void*>(&ThisModulePath), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  // Absolute, whatever path the library was loaded by.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : absolute.string();
}

}  // namespace dmx::platform

namespace dmx::posix {

std::string PosixModuleFiles::Folder() {
  std::string folder = std::filesystem::path(platform::ThisModulePath()).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

bool PosixModuleFiles::Exists(const std::string& path) {
  std::error_code error;
  // With the error_code overload a path that cannot be examined answers false instead of throwing.
  return std::filesystem::is_regular_file(path, error);
}

std::vector<std::uint8_t> PosixModuleFiles::Read(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::PathFileAccessError("'" + path + "': " + std::strerror(errno));
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      close(fd);
      throw base::PathFileAccessError("'" + path + "': " + std::strerror(code));
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  close(fd);
  return data;
}

}  // namespace dmx::posix
