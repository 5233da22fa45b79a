// The stand-in's length-prefixed strings and the clearing of a variant that holds one.
#include <gtest/gtest.h>

#include <string>

#include "base/com.h"
#include "platform/automation_functions.h"

namespace dmx::test {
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

}  // namespace
}  // namespace dmx::test
