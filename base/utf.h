// Text at the automation boundary is UTF-16; inside the plug-ins it is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dmx::base {

// Ill-formed input (a lone surrogate, a broken sequence) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// For names that must stay apart exactly as the host gave them (a COM string may hold a lone
// surrogate): a lone surrogate becomes the three bytes UTF-8 would give its code unit
// (ED A0 80 to ED BF BF), which well-formed UTF-8 never holds, and comes back from them.
// Well-formed text converts exactly as above; other ill-formed input still becomes U+FFFD.
std::string Utf16ToUtf8KeepingSurrogates(std::u16string_view text);
std::u16string Utf8ToUtf16KeepingSurrogates(std::string_view text);

}  // namespace dmx::base
