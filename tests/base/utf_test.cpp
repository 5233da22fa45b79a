// UTF-16 and UTF-8 both ways: every text converts, ill-formed parts to U+FFFD, and the
// surrogate-keeping pair round-trips what a host may hand over.
#include "base/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dmx::test {
namespace {

TEST(UtfTest, Utf16ToUtf8) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"DMX", "DMX"},
      {u"\u00FC", "\xC3\xBC"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {u"\xD800x", "\xEF\xBF\xBDx"},                            // lone high surrogate
      {u"x\xDC00", "x\xEF\xBF\xBD"},                            // lone low surrogate
      {u"\xD800", "\xEF\xBF\xBD"},                              // high surrogate at the end
      {u"\xD800\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // a pair the wrong way round
  };
  for (const auto& [utf16, utf8] : cases) {
    EXPECT_EQ(base::Utf16ToUtf8(utf16), utf8) << testing::PrintToString(utf8);
  }
}

TEST(UtfTest, Utf8ToUtf16) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"Lichtpult \xC3\xBC", u"Lichtpult \u00FC"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xC3", u"\uFFFD"},                      // cut short
      {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},  // cut short: each byte on its own
      {"\xE2\x82x", u"\uFFFD\uFFFDx"},          // broken: the plain character survives
      {"\x80z", u"\uFFFDz"},                    // continuation without a lead
      {"\xC0\xAF", u"\uFFFD"},                  // overlong
      {"\xED\xA0\x80", u"\uFFFD"},              // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},          // beyond U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},            // never valid
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(base::Utf8ToUtf16(utf8), utf16) << testing::PrintToString(utf8);
  }
}

// Names that differ only in lone surrogates stay apart and come back as they were; well-formed
// text converts as it always does, so names stored before keep their place.
TEST(UtfTest, KeepingSurrogatesRoundTripsEveryUtf16Text) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"HostileJ\xD800", "HostileJ\xED\xA0\x80"},
      {u"HostileJ\xDFFF", "HostileJ\xED\xBF\xBF"},
      {u"HostileJ\uFFFD", "HostileJ\xEF\xBF\xBD"},
      {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},  // a pair the wrong way round
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {u"Lichtpult \u00FC", "Lichtpult \xC3\xBC"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [utf16, utf8] : cases) {
    EXPECT_EQ(base::Utf16ToUtf8KeepingSurrogates(utf16), utf8) << testing::PrintToString(utf8);
    EXPECT_EQ(base::Utf8ToUtf16KeepingSurrogates(utf8), utf16) << testing::PrintToString(utf8);
  }
  // Other ill-formed bytes still become U+FFFD.
  EXPECT_EQ(base::Utf8ToUtf16KeepingSurrogates("\xC3x\xFF"), u"\uFFFDx\uFFFD");
}

}  // namespace
}  // namespace dmx::test
