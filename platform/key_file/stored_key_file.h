// Key files on disk, as the settings store and the class registry keep them: read without side
// effects, changed under the lock of their folder with the file replaced atomically.
#pragma once

#include <functional>
#include <string>

#include "platform/key_file/key_file.h"

namespace dmx::key_file {

// The file's contents; an empty key file when it does not exist. A file that exists but cannot
// be read or parsed raises RuntimeError and is left as it is.
KeyFilePtr LoadKeyFile(const std::string& path);

// Locks the file's folder, re-reads the file, lets `change` edit it and replaces the file, so
// that concurrent writers lose nothing and a crash leaves either the old or the new file. The
// new contents go to "<path>.new" first; one that a killed save left is replaced by the next
// save of the same file, so nothing piles up. When the file cannot be parsed or `change`
// raises, nothing is written; nor when another process keeps the folder locked for longer than
// FolderLock::kLongestWait, which raises the error of a file that cannot be written. Creates
// the folder when needed.
void UpdateKeyFile(const std::string& path, const std::function<void(GKeyFile*)>& change);

}  // namespace dmx::key_file
