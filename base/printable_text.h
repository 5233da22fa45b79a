// Text from outside (script names, error texts that quote a corrupt file) made fit to print
// as one line of a transcript: control characters (C0, DEL and the C1 range U+0080-U+009F)
// and bytes that are not well-formed UTF-8 become \xHH, one escape per byte, upper-case
// digits ("\x00", "\x1B", "\xC2\x9B"). Everything else, ordinary UTF-8 included, stays as it
// is; backslashes are not doubled, so ordinary text prints unchanged.
#pragma once

#include <string>
#include <string_view>

namespace dmx::base {

std::string PrintableText(std::string_view text);

}  // namespace dmx::base
