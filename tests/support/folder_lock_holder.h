// Another process holding a folder's lock (the settings writers' flock on the folder itself),
// until the holder goes or for ten seconds.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace dmx::test {

class FolderLockHolder {
 public:
  explicit FolderLockHolder(const std::filesystem::path& folder) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(letGo_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(letGo_[1]);
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
      if (write(ready[1], &locked, 1) != 1) _exit(1);
      pollfd wait{letGo_[0], POLLIN, 0};
      poll(&wait, 1, 10'000);
      _exit(0);
    }
    close(ready[1]);
    close(letGo_[0]);
    char locked = 0;
    held_ = child_ > 0 && read(ready[0], &locked, 1) == 1 && locked == 1;
    close(ready[0]);
  }
  ~FolderLockHolder() {
    close(letGo_[1]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;

  bool Held() const { return held_; }

 private:
  int letGo_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false;
};

}  // namespace dmx::test
