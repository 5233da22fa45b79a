#include "platform/key_file/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/runtime_error.h"

namespace dmx::key_file {

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds longestWait) {
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw base::PathFileAccessError("cannot open folder '" + folder + "': " + std::strerror(errno));
  }
  // flock has no time-out of its own: it is asked again after a pause that grows a little each
  // time, so a lock held briefly (another save) costs little and a kept one only the wait.
  const auto end = std::chrono::steady_clock::now() + longestWait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      const int saved = errno;
      close(fd_);
      fd_ = -1;
      throw base::PathFileAccessError("cannot lock '" + folder + "': " + std::strerror(saved));
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, end - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace dmx::key_file
