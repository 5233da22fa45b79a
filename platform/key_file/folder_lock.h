// An exclusive lock on a folder, for the writers of the files in it.
#pragma once

#include <string>

namespace dmx::posix {

// Waits for and holds an exclusive advisory lock (flock) on the folder itself until destroyed.
// The folder is there anyway, so nothing is left beside the files, and there is no lock file
// that could be removed while another process waits on it. Raises RuntimeError when the
// folder cannot be opened or locked.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace dmx::posix
