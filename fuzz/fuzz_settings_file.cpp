// Arbitrary bytes as a stored settings file: reading the card plug-in's three keys and the
// network plug-in's remote host never crashes and fails only with the settings errors (75 for
// a file that cannot be read, 13 and 6 from the conversions); a save never replaces a file
// that cannot be parsed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/runtime_error.h"
#include "contract/plugin_settings.h"
#include "platform/posix/key_file.h"
#include "platform/posix/key_file_settings_store.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz-settings-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return folder;
}

template <typename Read>
void Expect(Read&& read) {
  try {
    read();
  } catch (const dmx::RuntimeError& error) {
    const std::int32_t n = error.Number();
    if (n != dmx::error::kPathFileAccess && n != dmx::error::kTypeMismatch &&
        n != dmx::error::kOverflow) {
      std::abort();
    }
  }
}

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dmx::posix::KeyFileSettingsStore store(Folder());
  const std::string path = store.FilePath("Host");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
  }
  dmx::PluginSettings settings(store, dmx::NumberFormat{});
  Expect([&] { settings.ReadByte("Host", "Veltrano.out", "CardType", "1"); });
  Expect([&] { settings.ReadInt32("Host", "Veltrano.out", "ParPort", "888"); });
  Expect([&] { settings.ReadInt32("Host", "Veltrano.out", "ParPortWait", "50"); });
  Expect([&] { settings.ReadText("Host", "Scenara.out", "RemoteHost", "127.0.0.1"); });

  bool parses = true;
  try {
    dmx::posix::LoadKeyFile(path);
  } catch (const dmx::RuntimeError&) {
    parses = false;
  }
  Expect([&] { store.Save("Host", "Plugins\\Scenara.out", "RemoteHost", "10.0.0.1"); });
  if (!parses && Contents(path) != bytes) std::abort();
  return 0;
}
