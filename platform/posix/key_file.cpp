/*
 * Loads and saves key files through GLib and checks names and values before they are stored. An
 * update holds a lock on a companion file from before the load until after the replacement, so
 * each writer starts from the previous writer's result. Section text goes through the group
 * encoder first, because the setter refuses brackets instead of escaping them. Every failure is
 * raised as an exception, except that a file that does not exist loads as an empty one.
 */
#include "platform/posix/key_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/runtime_error.h"
#include "platform/posix/xdg_paths.h"

namespace dmx::posix {
namespace {

[[noreturn]] void FileError(const std::string& what, const std::string& path,
                            const std::string& reason) {
  throw PathFileAccessError(what + " '" + path + "': " + reason);
}

// Frees the GError on every way out, including when FileError throws; the message has been copied
// by then.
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
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, and with it the
    // lock.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) FileError("cannot open lock file", path, std::strerror(errno));
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // close() may change errno. It is called by hand here because the destructor does not run
        // when the constructor throws.
        int saved = errno;
        close(fd_);
        FileError("cannot lock", path, std::strerror(saved));
      }
    }
  }
  // Closing the descriptor releases the lock; the lock file itself stays for the next writer.
  ~FileLock() { close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

constexpr std::int32_t kInvalidArgument = 5;

[[noreturn]] void CannotStore(const std::string& what, const std::string& text) {
  throw RuntimeError(kInvalidArgument,
                     "Invalid procedure call or argument: " + what + " '" + text + "'");
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    // Unsigned, or on platforms with signed char the bytes of non-ASCII UTF-8 text would be
    // negative and pass for control characters.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

KeyFilePtr LoadKeyFile(const std::string& path) {
  KeyFilePtr file(g_key_file_new());
  ErrorHolder error;
  // Translated keys ("Name[de]") are kept too, or a save would drop them.
  if (!g_key_file_load_from_file(
          file.get(), path.c_str(),
          static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
          &error.error)) {
    if (g_error_matches(error.error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) return file;
    FileError("cannot read", path, error.Message());
  }
  return file;
}

void UpdateKeyFile(const std::string& path, const std::function<void(GKeyFile*)>& change) {
  // Comes first because the lock file lives in the same folder.
  MakeFolders(FolderOf(path));
  // The lock cannot sit on the key file itself: a save puts a new file under that name, and a
  // waiting writer would then hold the old one. `change` must not update the same path again, as
  // the second lock would wait for this one forever.
  FileLock lock(path + ".lock");
  KeyFilePtr file = LoadKeyFile(path);
  change(file.get());
  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  ErrorHolder error;
  // The consistent mode writes a temporary file and renames it over the old one.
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
    // '%' is escaped too, so that different texts stay different: "[" gives "%5B", while a literal
    // "%5B" gives "%255B". Bytes from 0x80 up pass unchanged.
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

// All checks come before the store, so a refused call leaves the key file untouched.
void SetKeyFileString(GKeyFile* file, const std::string& group, const std::string& key,
                      const std::string& value) {
  if (group.empty() || group.find_first_of("[]") != std::string::npos ||
      HasControlCharacter(group)) {
    CannotStore("a key file cannot hold the group", group);
  }
  // Refusing brackets means translated keys such as "Name[de]" survive a load and save but cannot
  // be set here.
  if (key.empty() || key.find_first_of("=[]") != std::string::npos || HasControlCharacter(key) ||
      key.front() == ' ' || key.back() == ' ') {
    CannotStore("a key file cannot hold the key", key);
  }
  // GLib stores any bytes but refuses to read back text that is not UTF-8.
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
    CannotStore("the value is not UTF-8 text, key", key);
  }
  g_key_file_set_string(file, group.c_str(), key.c_str(), value.c_str());
}

}  // namespace dmx::posix
