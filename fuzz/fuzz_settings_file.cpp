// Arbitrary bytes as a stored settings file, through the store's own parsing, reading, setting
// and writing, in memory: reading the card plug-in's three keys and the network plug-in's
// remote host never crashes and fails only with the settings errors (75 for bytes or a value
// that cannot be read, 13 and 6 from the conversions); bytes that parse save to bytes that
// parse again, with the saved value read back and every other value as before. That a save
// leaves a file it cannot parse alone is the file part's, tested on real files.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "contract/plugin_settings.h"
#include "platform/key_file/key_file.h"
#include "platform/posix/key_file_settings_store.h"

namespace dmx::fuzz {
namespace {

// The key file settings store without its file: one application's parsed contents.
class ParsedSettings final : public platform::SettingsStore {
 public:
  explicit ParsedSettings(GKeyFile* file) : file_(file) {}

  std::string Read(const std::string&, const std::string& section, const std::string& key,
                   const std::string& defaultValue) override {
    return posix::ReadSetting(file_, section, key, defaultValue, "input");
  }
  void Save(const std::string&, const std::string& section, const std::string& key,
            const std::string& value) override {
    posix::SetSetting(file_, section, key, value);
  }

 private:
  GKeyFile* file_;
};

// The value read, or the error it failed with, which must be one of the settings errors.
template <typename Read>
std::string Outcome(Read&& read) {
  try {
    return "value " + read();
  } catch (const base::RuntimeError& error) {
    const std::int32_t n = error.Number();
    if (n != base::error::kPathFileAccess && n != base::error::kTypeMismatch &&
        n != base::error::kOverflow) {
      std::abort();
    }
    return "error " + std::to_string(n);
  }
}

std::vector<std::string> CardSettings(contract::PluginSettings& settings) {
  return {
      Outcome([&] {
        return std::to_string(settings.ReadByte("Host", "Veltrano.out", "CardType", "1"));
      }),
      Outcome([&] {
        return std::to_string(settings.ReadInt32("Host", "Veltrano.out", "ParPort", "888"));
      }),
      Outcome([&] {
        return std::to_string(settings.ReadInt32("Host", "Veltrano.out", "ParPortWait", "50"));
      }),
  };
}

std::string RemoteHost(contract::PluginSettings& settings) {
  return Outcome(
      [&] { return settings.ReadText("Host", "Scenara.out", "RemoteHost", "127.0.0.1"); });
}

key_file::KeyFilePtr ParseSaved(const std::string& bytes) {
  try {
    return key_file::ParseKeyFile(bytes, "saved");
  } catch (const base::RuntimeError&) {
    std::abort();  // a save wrote what cannot be read back
  }
}

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  key_file::KeyFilePtr file;
  try {
    file = key_file::ParseKeyFile(bytes, "input");
  } catch (const base::RuntimeError& error) {
    if (error.Number() != base::error::kPathFileAccess) std::abort();
    return 0;
  }
  ParsedSettings store(file.get());
  contract::PluginSettings settings(store, base::NumberFormat{});
  const std::vector<std::string> card = CardSettings(settings);
  RemoteHost(settings);
  settings.SaveText("Host", "Scenara.out", "RemoteHost", "10.0.0.1");

  key_file::KeyFilePtr saved = ParseSaved(key_file::KeyFileText(file.get()));
  ParsedSettings savedStore(saved.get());
  contract::PluginSettings savedSettings(savedStore, base::NumberFormat{});
  if (CardSettings(savedSettings) != card) std::abort();
  if (RemoteHost(savedSettings) != "value 10.0.0.1") std::abort();
  return 0;
}

}  // namespace
}  // namespace dmx::fuzz

// GLib's slice allocator keeps freed blocks for reuse, so a run's allocations and frees do not
// match and libFuzzer searches the whole heap for a leak after nearly every run, which makes it
// a tenth as fast. GLib reads the setting that turns this off when it loads, so the target
// starts itself again with it set.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  if (std::getenv("G_SLICE") == nullptr) {
    setenv("G_SLICE", "always-malloc", 1);
    execv("/proc/self/exe", *argv);  // if that fails, fuzz on at the slower pace
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return dmx::fuzz::TestOneInput(data, size);
}
