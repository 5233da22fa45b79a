// Text at the automation boundary is UTF-16; inside the plug-ins it is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dmx {

// Ill-formed input (a lone surrogate, a broken sequence) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace dmx
