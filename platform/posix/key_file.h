// Key files as the settings store and the class registry keep them: read without side
// effects, changed under a lock with the file replaced atomically.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glib.h>

namespace dmx::posix {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// The file's contents; an empty key file when it does not exist. A file that exists but cannot
// be read or parsed raises RuntimeError and is left as it is.
KeyFilePtr LoadKeyFile(const std::string& path);

// Takes an exclusive lock (a companion file "<path>.lock"), re-reads the file, lets `change`
// edit it and replaces the file atomically, so that concurrent writers lose nothing and a crash
// leaves either the old or the new file. Creates the folder when needed.
void UpdateKeyFile(const std::string& path, const std::function<void(GKeyFile*)>& change);

// A key file group name for any text: '%', '[', ']' and control characters as %XX.
std::string EncodeGroupName(const std::string& text);

// Stores `value` under `group` and `key`. A name the file cannot hold (an empty one, a key with
// '=', '[', ']', a control character or blanks at either end) or a value that is not UTF-8
// raises RuntimeError rather than being dropped or breaking the file.
void SetKeyFileString(GKeyFile* file, const std::string& group, const std::string& key,
                      const std::string& value);

}  // namespace dmx::posix
