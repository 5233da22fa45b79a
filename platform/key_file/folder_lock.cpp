/*
 * Takes the lock in the constructor and gives it up by closing the folder's descriptor in the
 * destructor.
 */
#include "platform/key_file/folder_lock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/runtime_error.h"

namespace dmx::posix {

FolderLock::FolderLock(const std::string& folder) {
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it the
  // lock.
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw PathFileAccessError("cannot open folder '" + folder + "': " + std::strerror(errno));
  }
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // close may change errno, and the destructor does not run after a throwing constructor.
      int saved = errno;
      close(fd_);
      throw PathFileAccessError("cannot lock '" + folder + "': " + std::strerror(saved));
    }
  }
}

FolderLock::~FolderLock() {
  close(fd_);
}

}  // namespace dmx::posix
