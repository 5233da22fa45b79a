#include "platform/key_file/stored_key_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "base/runtime_error.h"
#include "platform/key_file/folder_lock.h"
#include "platform/key_file/xdg_paths.h"

namespace dmx::key_file {
namespace {

[[noreturn]] void CannotWrite(const std::string& path, const std::string& reason) {
  throw base::PathFileAccessError("cannot write '" + path + "': " + reason);
}

[[noreturn]] void CannotWrite(const std::string& path, int number) {
  CannotWrite(path, std::strerror(number));
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare "a.ini" has no parent part, so its folder is the current one.
  return folder.empty() ? std::string(".") : folder;
}

// A single write() may take only part: of 10 bytes it may accept 4, and the loop goes on with the
// last 6. On failure errno is left for the caller.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes the replacement in full, then renames it over the file. The caller holds the folder's
// lock, so the replacement's fixed name is its own; a leftover of a killed save is removed
// first rather than written through.
void ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string replacement = path + ".new";
  if (unlink(replacement.c_str()) != 0 && errno != ENOENT) CannotWrite(replacement, errno);
  int fd = open(replacement.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) CannotWrite(replacement, errno);
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  // Saved at once because close() and unlink() below may overwrite errno; it is used only when a
  // step failed.
  int number = errno;
  // A failing close() counts only if nothing failed before it, so the first reason is the one
  // reported.
  if (close(fd) != 0 && written) {
    written = false;
    number = errno;
  }
  if (written && rename(replacement.c_str(), path.c_str()) != 0) {
    written = false;
    number = errno;
  }
  if (!written) {
    unlink(replacement.c_str());
    CannotWrite(path, number);
  }
}

}  // namespace

KeyFilePtr LoadKeyFile(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    const bool absent = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    std::string reason = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    if (absent) return KeyFilePtr(g_key_file_new());
    throw base::PathFileAccessError("cannot read '" + path + "': " + reason);
  }
  const std::string bytes(contents, length);
  g_free(contents);
  return ParseKeyFile(bytes, path);
}

void UpdateKeyFile(const std::string& path, const std::function<void(GKeyFile*)>& change) {
  const std::string folder = FolderOf(path);
  MakeFolders(folder);
  FolderLock lock(folder);
  if (!lock.Held()) {
    CannotWrite(path, "another process has kept its folder locked for " +
                          std::to_string(FolderLock::kLongestWait.count() / 1000) + " seconds");
  }
  KeyFilePtr file = LoadKeyFile(path);
  change(file.get());
  ReplaceFile(path, KeyFileText(file.get()));
}

}  // namespace dmx::key_file
