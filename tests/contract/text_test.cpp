// Text at the automation boundary: length-prefixed strings and the UTF-16/UTF-8 conversion.
#include <gtest/gtest.h>

#include <string>

#include "base/com.h"
#include "base/quoted_name.h"
#include "base/utf.h"
#include "platform/automation_functions.h"

namespace dmx {
namespace {

TEST(BstrTest, LengthIsKeptWithEmbeddedZeros) {
  BSTR text = SysAllocStringLen(u"a\0b", 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(std::u16string(text, 3), std::u16string(u"a\0b", 3));
  EXPECT_EQ(text[3], u'\0');  // terminated, for callers that read up to the zero
  SysFreeString(text);

  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(std::u16string(blank, SysStringLen(blank)), std::u16string(4, u'\0'));
  SysFreeString(blank);

  BSTR copy = SysAllocString(u"Scenara");
  EXPECT_EQ(SysStringLen(copy), 7u);
  SysFreeString(copy);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(BstrTest, ClearingAVariantFreesOnlyWhatItOwns) {
  BSTR owned = SysAllocString(u"owned");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = owned;
  EXPECT_EQ(VariantClear(&v), S_OK);  // the leak checker of the sanitizer build sees the rest
  EXPECT_EQ(v.vt, VT_EMPTY);

  BSTR kept = SysAllocString(u"kept");
  v.vt = VT_BYREF | VT_BSTR;
  v.pbstrVal = &kept;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(std::u16string(kept), u"kept");
  SysFreeString(kept);
}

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
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8) << testing::PrintToString(utf8);
  }
}

TEST(UtfTest, Utf8ToUtf16) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"Lichtpult \xC3\xBC", u"Lichtpult \u00FC"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xC3", u"\uFFFD"},              // cut short
      {"\xE2\x82x", u"\uFFFD\uFFFDx"},  // broken: the plain character survives
      {"\x80z", u"\uFFFDz"},            // continuation without a lead
      {"\xC0\xAF", u"\uFFFD"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},    // never valid
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << testing::PrintToString(utf8);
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
    EXPECT_EQ(Utf16ToUtf8KeepingSurrogates(utf16), utf8) << testing::PrintToString(utf8);
    EXPECT_EQ(Utf8ToUtf16KeepingSurrogates(utf8), utf16) << testing::PrintToString(utf8);
  }
  // Other ill-formed bytes still become U+FFFD.
  EXPECT_EQ(Utf8ToUtf16KeepingSurrogates("\xC3x\xFF"), u"\uFFFDx\uFFFD");
}

// A long name is quoted cut at a character boundary, marked and with its length; a NUL shows.
TEST(QuotedNameTest, LongNamesAreCutBetweenCharactersAndMarkedAndNulsShow) {
  const std::string a199(199, 'a');
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string shown199Nuls;
  for (int i = 0; i < 199; ++i) shown199Nuls += "\\x00";
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"},
      {"Show", "'Show'"},
      {std::string(200, 'a'), "'" + std::string(200, 'a') + "'"},
      {std::string(201, 'a'), "'" + std::string(200, 'a') + ellipsis + "' (201 characters)"},
      {a199 + "\xE2\x82\xAC\xE2\x82\xAC",
       "'" + a199 + "\xE2\x82\xAC" + ellipsis + "' (201 characters)"},
      {a199 + "\xF0\x9F\x98\x80xy",
       "'" + a199 + "\xF0\x9F\x98\x80" + ellipsis + "' (202 characters)"},
      {a199 + "\xFF\xFEz", "'" + a199 + "\xFF" + ellipsis + "' (202 characters)"},
      {std::string(1 << 20, 'x'),
       "'" + std::string(200, 'x') + ellipsis + "' (1048576 characters)"},
      // A NUL, where many readers of the text would stop, is written out and counts as one.
      {std::string("AuditNul\0Desc", 13), "'AuditNul\\x00Desc'"},
      {std::string(1, '\0'), "'\\x00'"},
      {std::string(199, '\0') + "ab", "'" + shown199Nuls + "a" + ellipsis + "' (201 characters)"},
  };
  for (const auto& [name, quoted] : cases) {
    EXPECT_EQ(QuotedName(name), quoted) << name.size();
  }
}

}  // namespace
}  // namespace dmx
