// Text fit for one line of a transcript: control bytes and broken UTF-8 escaped, the rest kept.
#include "base/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dmx::test {
namespace {

TEST(PrintableTextTest, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  const struct {
    const char* label;
    std::string text;
    std::string printed;
  } cases[] = {
      {"plain", "Init -> error 75: Path/File access error",
       "Init -> error 75: Path/File access error"},
      {"backslashes and quotes", R"(Plugins\Scenara.out "x\"")", R"(Plugins\Scenara.out "x\"")"},
      {"UTF-8 of every length", "Gr\xC3\xBC\xC3\x9F \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x98\x80",
       "Gr\xC3\xBC\xC3\x9F \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x98\x80"},
      {"zero", std::string("Init\0x", 6), "Init\\x00x"},
      {"line ends and tab", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
      {"escape sequences", "\x1B[31mRED\x1B[0m \x1B]0;title\x07",
       "\\x1B[31mRED\\x1B[0m \\x1B]0;title\\x07"},
      {"delete", "a\x7F", "a\\x7F"},
      {"C1 control",
       "a\xC2\x9B"
       "2J \xC2\x85",
       "a\\xC2\\x9B2J \\xC2\\x85"},
      {"first character after C1", "\xC2\xA0", "\xC2\xA0"},
      {"lone continuation byte", "a\x80z", "a\\x80z"},
      {"Latin-1 text", "Gr\xFC\xDF", "Gr\\xFC\\xDF"},
      {"cut sequence at the end", "ab\xE2\x80", "ab\\xE2\\x80"},
      {"cut sequence before ASCII",
       "\xF0\x9F"
       "a",
       "\\xF0\\x9Fa"},
      {"overlong", "\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::PrintableText(c.text), c.printed) << c.label;
  }
}

}  // namespace
}  // namespace dmx::test
