#include "host/host_command.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "base/printable_text.h"

namespace dmx::host {

std::string HexStatus(std::int32_t status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(status));
  return text;
}

int Fail(int status, const std::string& message) {
  const std::string line = "dmxhost: " + PrintableText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return status;
}

int Usage() {
  std::fputs(
      "usage: dmxhost register FILE\n"
      "       dmxhost unregister FILE\n"
      "       dmxhost run PROGID [SCRIPT|-]\n",
      stderr);
  return kUsage;
}

std::optional<std::vector<ParsedLine>> ReadScript(const std::filesystem::path& path,
                                                  bool fromInput) {
  const std::u8string utf8 = path.u8string();
  const std::string shown =
      fromInput ? std::string("<stdin>")
                : std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  try {
    if (fromInput) return ParseScript(std::cin);
    std::ifstream file(path);
    if (!file) {
      Fail(kUsage, "cannot read script " + shown);
      return std::nullopt;
    }
    return ParseScript(file);
  } catch (const ScriptError& error) {
    Fail(kUsage, shown + ": " + error.what());
    return std::nullopt;
  }
}

}  // namespace dmx::host
