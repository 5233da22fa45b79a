// Percent-encoding, as the key files use it to fit any text into a file or group name.
#pragma once

#include <string>
#include <string_view>

namespace dmx::key_file {

// `text` with every byte for which `escape` holds written as '%' and two upper-case
// hexadecimal digits. The caller's `escape` must hold for '%' too, or the result cannot be
// told apart from an escape in the text.
std::string PercentEncode(std::string_view text, bool (*escape)(unsigned char byte));

}  // namespace dmx::key_file
