// Coercion of arguments of every kind to both parameter types: the refusals, the reference
// forms and the text forms that the dispatch tests do not reach.
#include "contract/variant_coercion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/automation_functions.h"
#include "tests/contract/variant_builder.h"

namespace dmx::test {
namespace {

constexpr std::int32_t kUntouched = 12345;

struct Case {
  const char* label;
  VARIANT argument;
  HRESULT toInt32;
  std::int32_t number;  // when toInt32 is S_OK
  HRESULT toString;
  std::string text;  // when toString is S_OK
};

class VariantCoercionTest : public ::testing::Test {
 protected:
  // A by-reference argument with a pointer of our choosing, also none.
  static VARIANT Reference(VARTYPE vt, void* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    v.byref = target;
    return v;
  }
  // `depth` references to variants, the last one holding `inner`.
  VARIANT Chain(int depth, const VARIANT& inner) {
    VARIANT v = inner;
    for (int i = 0; i < depth; ++i) v = args.ReferenceToVariant(v);
    return v;
  }
  VARIANT WithBits(VARTYPE vt, std::uint64_t bits) {
    VARIANT v = args.ByValue(vt);
    v.ullVal = bits;
    return v;
  }

  VariantBuilder args;
  VARIANT self{};
  LONG somewhere = 1;
};

TEST_F(VariantCoercionTest, EveryKindConvertsOrIsRefusedAsTheSystemDoes) {
  constexpr auto kMismatch = DISP_E_TYPEMISMATCH;
  constexpr auto kBadType = DISP_E_BADVARTYPE;
  constexpr auto kOverflow = DISP_E_OVERFLOW;
  self.vt = VT_BYREF | VT_VARIANT;
  self.pvarVal = &self;
  VARIANT boolean = args.ByValue(VT_BOOL);
  boolean.boolVal = 5;
  VARIANT noText = args.ByValue(VT_BSTR);
  noText.bstrVal = nullptr;
  VARIANT noTextByReference = args.ByReference(VT_BSTR);
  *noTextByReference.pbstrVal = nullptr;

  const Case cases[] = {
      // Pointers are checked before anything else.
      {"null reference", Reference(VT_I4, nullptr), E_POINTER, 0, E_POINTER, ""},
      {"null reference to a variant", Reference(VT_VARIANT, nullptr), E_POINTER, 0, E_POINTER, ""},
      {"null reference to an array", Reference(VT_ARRAY | VT_I4, nullptr), E_POINTER, 0, E_POINTER,
       ""},
      // Types that have no value to read, or no by-reference form.
      {"empty by reference", Reference(VT_EMPTY, &somewhere), kBadType, 0, kBadType, ""},
      {"null by reference", Reference(VT_NULL, &somewhere), kBadType, 0, kBadType, ""},
      {"error by reference", args.ByReference(VT_ERROR, 5), kMismatch, 0, kMismatch, ""},
      {"dispatch by reference", Reference(VT_DISPATCH, &somewhere), kMismatch, 0, kMismatch, ""},
      {"unknown", args.ByValue(VT_UNKNOWN), kMismatch, 0, kMismatch, ""},
      {"unknown by reference", Reference(VT_UNKNOWN, &somewhere), kMismatch, 0, kMismatch, ""},
      {"decimal", args.ByValue(VT_DECIMAL), kMismatch, 0, kMismatch, ""},
      {"decimal by reference", Reference(VT_DECIMAL, &somewhere), kMismatch, 0, kMismatch, ""},
      {"array", args.ByValue(VT_ARRAY | VT_I4), kMismatch, 0, kMismatch, ""},
      {"array by reference", Reference(VT_ARRAY | VT_I4, &somewhere), kMismatch, 0, kMismatch, ""},
      {"vector", args.ByValue(VT_VECTOR | VT_I4), kBadType, 0, kBadType, ""},
      {"vector by reference", Reference(VT_VECTOR | VT_I4, &somewhere), kBadType, 0, kBadType, ""},
      {"variant by value", args.ByValue(VT_VARIANT), kBadType, 0, kBadType, ""},
      {"unknown type by reference", Reference(0x7F, &somewhere), kBadType, 0, kBadType, ""},
      // References to variants are followed three deep, no further.
      {"three references deep", Chain(3, args.ByValue(VT_I4, 7)), S_OK, 7, S_OK, "7"},
      {"four references deep", Chain(4, args.ByValue(VT_I4, 7)), kMismatch, 0, kMismatch, ""},
      {"a reference to itself", Reference(VT_VARIANT, &self), kMismatch, 0, kMismatch, ""},
      {"a variant holding a reference", Chain(1, args.ByReference(VT_I2, -9)), S_OK, -9, S_OK,
       "-9"},
      // A date is a number, but has no text.
      {"date", args.ByValue(VT_DATE), S_OK, 0, kMismatch, ""},
      {"date by reference", args.ByReference(VT_DATE), S_OK, 0, kMismatch, ""},
      // A Boolean counts as its stored value and reads as True for anything but 0.
      {"Boolean of 5", boolean, S_OK, 5, S_OK, "True"},
      {"Boolean false by reference", args.ByReference(VT_BOOL, 0), S_OK, 0, S_OK, "False"},
      // Integers keep their full range as text.
      {"I1 bottom by reference", args.ByReference(VT_I1, -128), S_OK, -128, S_OK, "-128"},
      {"UI1 top by reference", args.ByReference(VT_UI1, 255), S_OK, 255, S_OK, "255"},
      {"UI2 by reference", args.ByReference(VT_UI2, 65535), S_OK, 65535, S_OK, "65535"},
      {"UINT by reference", args.ByReference(VT_UINT, 7), S_OK, 7, S_OK, "7"},
      {"UI4 beyond", args.ByValue(VT_UI4, 3e9), kOverflow, 0, S_OK, "3000000000"},
      {"I8 bottom", WithBits(VT_I8, 0x8000000000000000u), kOverflow, 0, S_OK,
       "-9223372036854775808"},
      {"UI8 top", WithBits(VT_UI8, ~0ull), kOverflow, 0, S_OK, "18446744073709551615"},
      {"UI8 top of the range", WithBits(VT_UI8, 0x7FFFFFFF), S_OK, 2147483647, S_OK, "2147483647"},
      // Floating values: 7 digits for single, 15 for double precision.
      {"R4 third", args.ByValue(VT_R4, 1.0 / 3), S_OK, 0, S_OK, "0.3333333"},
      {"R8 two thirds", args.ByValue(VT_R8, 2.0 / 3), S_OK, 1, S_OK, "0.666666666666667"},
      {"R8 small", args.ByReference(VT_R8, 1e-7), S_OK, 0, S_OK, "1E-07"},
      {"R8 not a number", args.ByValue(VT_R8, std::nan("")), kOverflow, 0, S_OK, "NAN"},
      {"R8 infinite", args.ByValue(VT_R8, -HUGE_VAL), kOverflow, 0, S_OK, "-INF"},
      // Currency: ten-thousandths, trailing zeros dropped.
      {"CY bottom", WithBits(VT_CY, 0x8000000000000000u), kOverflow, 0, S_OK,
       "-922337203685477.5808"},
      {"CY ten-thousandth", WithBits(VT_CY, 1), S_OK, 0, S_OK, "0.0001"},
      {"CY whole", WithBits(VT_CY, 1000000), S_OK, 100, S_OK, "100"},
      {"CY quarter by reference", args.ByReference(VT_CY, 1.25), S_OK, 1, S_OK, "1.25"},
      // Texts.
      {"no text", noText, kMismatch, 0, S_OK, ""},
      {"no text by reference", noTextByReference, kMismatch, 0, S_OK, ""},
      // A text is a name the host gives: a lone surrogate is kept apart from U+FFFD and from
      // the other surrogates, a pair is the character it stands for.
      {"lone high surrogate", args.ByValue(VT_BSTR, 0, u"\xD800"), kMismatch, 0, S_OK,
       "\xED\xA0\x80"},
      {"lone low surrogate", args.ByValue(VT_BSTR, 0, u"A\xDFFF"), kMismatch, 0, S_OK,
       "A\xED\xBF\xBF"},
      {"surrogate pair", args.ByValue(VT_BSTR, 0, u"\xD83D\xDE00"), kMismatch, 0, S_OK,
       "\xF0\x9F\x98\x80"},
      {"number text by reference", args.ByReference(VT_BSTR, 0, u"&O17"), S_OK, 15, S_OK, "&O17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto before = args.Take();
    std::int32_t number = kUntouched;
    EXPECT_EQ(contract::CoerceToInt32(c.argument, {}, number), c.toInt32);
    EXPECT_EQ(number, c.toInt32 == S_OK ? c.number : kUntouched);
    std::string text = "untouched";
    EXPECT_EQ(contract::CoerceToString(c.argument, {}, text), c.toString);
    EXPECT_EQ(text, c.toString == S_OK ? c.text : "untouched");
    EXPECT_TRUE(args.Take() == before) << "an argument was written";
  }
}

TEST_F(VariantCoercionTest, TheUsersFormatIsAskedOnlyWhenItMatters) {
  struct FormatCase {
    const char* label;
    VARIANT argument;
    bool askedForNumber;
    std::int32_t number;
    bool askedForText;
    std::string text;
  };
  const FormatCase cases[] = {
      {"text", args.ByValue(VT_BSTR, 0, u"1,5"), true, 2, false, "1,5"},
      {"double", args.ByValue(VT_R8, 1.5), false, 2, true, "1,5"},
      {"single", args.ByValue(VT_R4, 2.5), false, 2, true, "2,5"},
      {"currency", args.ByValue(VT_CY, -0.5), false, 0, true, "-0,5"},
      {"integer", args.ByValue(VT_I4, 3), false, 3, false, "3"},
      {"Boolean", args.ByValue(VT_BOOL, 1), false, -1, false, "True"},
  };
  int asked = 0;
  const contract::NumberFormatSource german = [&asked] {
    ++asked;
    return base::NumberFormat{",", "."};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    asked = 0;
    std::int32_t number = 0;
    EXPECT_EQ(contract::CoerceToInt32(c.argument, german, number), S_OK);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(asked, c.askedForNumber ? 1 : 0);
    asked = 0;
    std::string text;
    EXPECT_EQ(contract::CoerceToString(c.argument, german, text), S_OK);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(asked, c.askedForText ? 1 : 0);
  }

  // Without a source the separators are the full stop and the comma.
  std::int32_t number = 0;
  EXPECT_EQ(contract::CoerceToInt32(args.ByValue(VT_BSTR, 0, u"1,5"), {}, number), S_OK);
  EXPECT_EQ(number, 15);
  std::string text;
  EXPECT_EQ(contract::CoerceToString(args.ByValue(VT_R8, 1.5), {}, text), S_OK);
  EXPECT_EQ(text, "1.5");
}

TEST_F(VariantCoercionTest, OnlyTheOmittedArgumentMarkerIsMissing) {
  EXPECT_TRUE(contract::IsMissingArgument(args.Missing()));
  EXPECT_FALSE(contract::IsMissingArgument(args.ByValue(VT_ERROR, 5)));
  EXPECT_FALSE(contract::IsMissingArgument(args.ByReference(VT_ERROR, DISP_E_PARAMNOTFOUND)));
  EXPECT_FALSE(contract::IsMissingArgument(args.ByValue(VT_I4, DISP_E_PARAMNOTFOUND)));
}

}  // namespace
}  // namespace dmx::test
