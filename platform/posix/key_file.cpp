#include "platform/posix/key_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "contract/runtime_error.h"
#include "platform/posix/xdg_paths.h"

namespace dmx::posix {
namespace {

[[noreturn]] void FileError(const std::string& what, const std::string& path,
                            const std::string& reason) {
  throw RuntimeError(error::kPathFileAccess,
                     "Path/File access error: " + what + " '" + path + "': " + reason);
}

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error != nullptr) g_error_free(error);
  }
  std::string Message() const { return error != nullptr ? error->message : "unknown error"; }
};

// Holds an exclusive lock on a file descriptor until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) FileError("cannot open lock file", path, std::strerror(errno));
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int saved = errno;
        close(fd_);
        FileError("cannot lock", path, std::strerror(saved));
      }
    }
  }
  ~FileLock() { close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

KeyFilePtr LoadKeyFile(const std::string& path) {
  KeyFilePtr file(g_key_file_new());
  ErrorHolder error;
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                 &error.error)) {
    if (g_error_matches(error.error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) return file;
    FileError("cannot read", path, error.Message());
  }
  return file;
}

void UpdateKeyFile(const std::string& path, const std::function<void(GKeyFile*)>& change) {
  MakeFolders(FolderOf(path));
  FileLock lock(path + ".lock");
  KeyFilePtr file = LoadKeyFile(path);
  change(file.get());
  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  ErrorHolder error;
  bool written = g_file_set_contents_full(path.c_str(), data, static_cast<gssize>(length),
                                          G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error.error);
  g_free(data);
  if (!written) FileError("cannot write", path, error.Message());
}

std::string EncodeGroupName(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '[' || c == ']' || byte < 0x20 || byte == 0x7F) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace dmx::posix
