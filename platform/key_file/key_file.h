// Key files in memory, as the settings store and the class registry keep them: parsed from
// their bytes and written back to them, holding only the names and values they can read back.
// Nothing here touches a file (stored_key_file.h does).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glib.h>

namespace dmx::key_file {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// The key file `bytes` hold, comments and translated keys ("Name[de]") kept so that writing it
// back loses nothing. Bytes that do not parse raise RuntimeError naming `source`, the file
// they were read from.
KeyFilePtr ParseKeyFile(std::string_view bytes, const std::string& source);

// The file's bytes, as they are saved.
std::string KeyFileText(GKeyFile* file);

// A key file group name for any text: '%', '[', ']', control characters and bytes that are
// not well-formed UTF-8 as %XX.
std::string EncodeGroupName(const std::string& text);

// Stores `value` under `group` and `key`. A name the file cannot hold (an empty one, a key with
// '=', '[', ']', a control character or blanks at either end) or a value that is not UTF-8
// raises RuntimeError rather than being dropped or breaking the file.
void SetKeyFileString(GKeyFile* file, const std::string& group, const std::string& key,
                      const std::string& value);

}  // namespace dmx::key_file
