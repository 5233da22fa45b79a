// Uploading a firmware image into ISA card memory, byte by byte with a read-back.
#include <vector>

#include "cardout/card_module.h"
#include "cardout/isa_card.h"
#include "contract/numeric_text.h"

namespace dmx::cardout {

bool CardModule::LoadCardOS(std::int32_t base, const std::string& fileName) {
  if (base < 256) return false;
  ReportMessage(3, "LoadCardOS: Trying to load OS file '" + fileName + "'...");
  platform::ModuleFiles& files = Services().Files();
  const std::string path = files.Join(files.Folder(), fileName);
  if (!files.Exists(path)) {
    ReportMessage(1, "LoadCardOS: OS file '" + fileName + "' not found!");
    return false;
  }
  // A file that cannot be read, a failing port access and an address past the card's memory all
  // end the upload with the same message.
  try {
    const std::vector<std::uint8_t> image = files.Read(path);
    bool result = true;
    // Byte k goes to memory address k; at 65536 the address split raises 6, so the address
    // never leaves 32 bits. The bounds are held apart from the vector, which the compiler would
    // otherwise read again after every port call.
    const std::uint8_t* const bytes = image.data();
    const std::size_t length = image.size();
    for (std::size_t k = 0; k < length; ++k) {
      const auto address = static_cast<std::int32_t>(k);
      const std::uint8_t b = bytes[k];
      WriteCardMemory(ports_, base, address, b);
      const std::uint8_t v = ReadCardMemory(ports_, base, address);
      if (v != b) {
        ReportMessage(2, "LoadCardOS: Error during load at adress " + std::to_string(address) +
                             ": Byte changed from &H" + contract::HexDigits(b) + " to &H" +
                             contract::HexDigits(v));
        result = false;
      }
    }
    ReportMessage(3, "LoadCardOS: Transfered " + std::to_string(image.size()) + " bytes");
    return result;
  } catch (const std::exception&) {
    ReportMessage(1, "LoadCardOS: Could not read OS file '" + fileName + "'!");
    return false;
  }
}

}  // namespace dmx::cardout
