#include "platform/key_file/key_file.h"

#include "base/quoted_name.h"
#include "base/runtime_error.h"
#include "platform/key_file/percent_encoding.h"

namespace dmx::key_file {
namespace {

constexpr std::int32_t kInvalidArgument = 5;

[[noreturn]] void CannotStore(const std::string& what, const std::string& text) {
  throw base::RuntimeError(kInvalidArgument, "Invalid procedure call or argument: " + what + " " +
                                                 base::QuotedName(text));
}

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would count
    // as control characters.
    if (IsControl(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// GLib's messages about a file that does not parse, each quoting a line or a part of one whole.
constexpr const char* kQuotingMessages[] = {
    "Key file contains line “%s” which is not a key-value pair, group, or comment",
    "Invalid group name: %s",
    "Invalid key name: %.*s",
    "Key file contains unsupported encoding “%s”",
};

// The byte length of the closing quote mark that `text` starts with, 0 for none.
std::size_t QuoteMarkLength(std::string_view text) {
  for (std::string_view mark : {"\"", "'", "\xE2\x80\x9D", "\xE2\x80\x9C", "\xE2\x80\x99",
                                "\xE2\x80\x98", "\xC2\xBB", "\xC2\xAB"}) {
    if (text.starts_with(mark)) return mark.size();
  }
  return 0;
}

// `message` with what it quotes of the file cut as names are quoted, after the closing quote
// mark when there is one: a corrupt line of a few megabytes must not make a message as long.
// The message is matched in the words GLib uses in the user's language; one that matches none
// and is long is cut as a whole.
std::string Bounded(const std::string& message) {
  for (const char* english : kQuotingMessages) {
    const std::string_view format = g_dgettext("glib20", english);
    const std::size_t at = format.find('%');
    if (at == std::string_view::npos) continue;
    const std::size_t after = format.find('s', at);
    if (after == std::string_view::npos) continue;
    const std::string_view before = format.substr(0, at);
    const std::string_view rest = format.substr(after + 1);
    if (message.size() < before.size() + rest.size() || !message.starts_with(before) ||
        !message.ends_with(rest)) {
      continue;
    }
    const std::string_view quoted = std::string_view(message).substr(
        before.size(), message.size() - before.size() - rest.size());
    const base::QuotedText shown = base::ShownForQuoting(quoted);
    if (!shown.cut) return message;
    const std::size_t mark = QuoteMarkLength(rest);
    return std::string(before) + shown.shown + std::string(rest.substr(0, mark)) +
           base::LengthNote(shown.characters) + std::string(rest.substr(mark));
  }
  const base::QuotedText shown = base::ShownForQuoting(message);
  return shown.cut ? shown.shown + base::LengthNote(shown.characters) : message;
}

}  // namespace

KeyFilePtr ParseKeyFile(std::string_view bytes, const std::string& source) {
  KeyFilePtr file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_data(
          file.get(), bytes.data(), bytes.size(),
          static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
          &error)) {
    std::string reason = error != nullptr ? Bounded(error->message) : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw base::PathFileAccessError("cannot read '" + source + "': " + reason);
  }
  return file;
}

std::string KeyFileText(GKeyFile* file) {
  gsize length = 0;
  // GLib allocates this buffer, so it is copied and then released with g_free.
  gchar* data = g_key_file_to_data(file, &length, nullptr);
  std::string text(data, length);
  g_free(data);
  return text;
}

std::string EncodeGroupName(const std::string& text) {
  const auto escape = [](unsigned char byte) {
    // The percent sign is escaped too, so a name that already contains an escape stays distinct
    // from one that needed it.
    return byte == '%' || byte == '[' || byte == ']' || IsControl(byte);
  };
  std::string out;
  std::string_view rest = text;
  // A key file holds UTF-8 only: each byte of an ill-formed stretch (a lone surrogate kept from
  // the host's name) is escaped on its own, so such names stay apart from all others.
  while (!rest.empty()) {
    const gchar* end = nullptr;
    // `end` stops at the first byte that is not valid UTF-8, or at a zero byte. For the bytes ED
    // A0 80, a lone surrogate, `valid` is 0 in three rounds, and each round escapes one byte.
    g_utf8_validate(rest.data(), static_cast<gssize>(rest.size()), &end);
    const auto valid = static_cast<std::size_t>(end - rest.data());
    out += PercentEncode(rest.substr(0, valid), escape);
    if (valid == rest.size()) break;
    out += PercentEncode(rest.substr(valid, 1), [](unsigned char) { return true; });
    rest.remove_prefix(valid + 1);
  }
  return out;
}

void SetKeyFileString(GKeyFile* file, const std::string& group, const std::string& key,
                      const std::string& value) {
  // An empty name is refused as well, and EncodeGroupName returns one for empty text.
  if (group.empty() || group.find_first_of("[]") != std::string::npos ||
      HasControlCharacter(group)) {
    CannotStore("a key file cannot hold the group", group);
  }
  // An equals sign would end the key early, and spaces at either end would not survive reading.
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

}  // namespace dmx::key_file
