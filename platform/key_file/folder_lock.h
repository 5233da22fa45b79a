// An exclusive lock on a folder, for the writers of the files in it.
#pragma once

#include <chrono>
#include <string>

namespace dmx::key_file {

// Takes and holds an exclusive advisory lock (flock) on the folder itself until destroyed,
// waiting for another holder at most `longestWait`: a program that keeps the lock must not hold
// up a writer, the host's thread, for as long as it pleases. The folder is there anyway, so
// nothing is left beside the files, and there is no lock file that could be removed while
// another process waits on it. Raises RuntimeError when the folder cannot be opened or locked.
class FolderLock {
 public:
  static constexpr std::chrono::milliseconds kLongestWait{3000};

  explicit FolderLock(const std::string& folder,
                      std::chrono::milliseconds longestWait = kLongestWait);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False when another holder kept the lock for all of the wait.
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace dmx::key_file
