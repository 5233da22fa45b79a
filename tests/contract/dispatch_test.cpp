// Calls by member name: names to identifiers, flags, argument order, coercion and failures.
#include "contract/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ole_text.h"
#include "base/utf.h"
#include "platform/bstr_text.h"
#include "tests/contract/recording_driver.h"
#include "tests/contract/variant_builder.h"

namespace dmx::test {
namespace {

const base::NumberFormat kEnglish{".", ","};
const base::NumberFormat kGerman{",", "."};

class DispatchTest : public ::testing::Test {
 protected:
  // VariantClear reads the type tag before it frees anything, and result has no initializer of its
  // own, so it must be made VT_EMPTY before the first Call or the destructor touches it.
  DispatchTest() { VariantInit(&result); }
  ~DispatchTest() override {
    // Releases the string that the last call may have left in result.
    VariantClear(&result);
    ClearException();
  }

  // SysFreeString accepts null, so this also works on a report that was never filled.
  void ClearException() {
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    // Drops the freed pointers. Both Call and the destructor come through here, and a stale
    // pointer would be freed twice.
    exception = EXCEPINFO{};
  }

  // `arguments` in the order DISPPARAMS holds them: the last parameter first.
  HRESULT Call(DISPID member, std::vector<VARIANT> arguments, WORD flags = DISPATCH_METHOD,
               std::vector<DISPID> named = {}) {
    VariantClear(&result);
    ClearException();
    DISPPARAMS params{arguments.data(), named.data(), static_cast<UINT>(arguments.size()),
                      static_cast<UINT>(named.size())};
    return contract::DispatchInvoke(context, driver, member, IID_NULL, flags, &params, &result,
                                    &exception, &argumentError);
  }

  HRESULT SetChannel(VARIANT channel, VARIANT value) {
    return Call(contract::member::kSetChannel, {value, channel});
  }

  std::string ResultText() const { return platform::BstrToUtf8(result.bstrVal); }

  base::NumberFormat format = kEnglish;
  std::function<base::NumberFormat()> formatSource = [this] { return format; };
  contract::DispatchContext context{
      contract::OutputDriverMembers(contract::ChannelParameterNames::kChannelVALUE), "Veltrano",
      [this] { return formatSource(); }};
  RecordingDriver driver;
  VariantBuilder args;
  VARIANT result;
  EXCEPINFO exception{};
  UINT argumentError = 99;
};

// --- names ----------------------------------------------------------------------------------

HRESULT IdsOf(const contract::DispatchContext& context, std::vector<std::u16string> names,
              std::vector<DISPID>& ids) {
  std::vector<std::basic_string<OLECHAR>> units;
  for (const auto& name : names) units.emplace_back(name.begin(), name.end());
  std::vector<LPOLESTR> pointers;
  for (auto& name : units) pointers.push_back(name.data());
  ids.assign(names.size(), 12345);
  return contract::DispatchGetIDsOfNames(context, IID_NULL, pointers.data(),
                                         static_cast<UINT>(pointers.size()), ids.data());
}

TEST_F(DispatchTest, MemberNamesMatchWithoutRegardToCase) {
  const std::pair<std::u16string, DISPID> cases[] = {
      {u"disable", 0x60030000},    {u"ENABLE", 0x60030001},    {u"PluginName", 0x60030002},
      {u"sEtChAnNeL", 0x60030003}, {u"Configure", 0x60030004}, {u"INIT", 0x60030005},
      {u"term", 0x60030006}};
  for (const auto& [name, id] : cases) {
    std::vector<DISPID> ids;
    EXPECT_EQ(IdsOf(context, {name}, ids), S_OK) << base::Utf16ToUtf8(name);
    EXPECT_EQ(ids[0], id) << base::Utf16ToUtf8(name);
  }
}

TEST_F(DispatchTest, ParameterNamesGiveTheirPositionsInEitherSpelling) {
  for (auto names : {contract::ChannelParameterNames::kChannelVALUE,
                     contract::ChannelParameterNames::kLowerCase}) {
    contract::DispatchContext other{contract::OutputDriverMembers(names), "x", {}};
    std::vector<DISPID> ids;
    EXPECT_EQ(IdsOf(other, {u"SetChannel", u"value", u"CHANNEL"}, ids), S_OK);
    EXPECT_EQ(ids, (std::vector<DISPID>{0x60030003, 1, 0}));
    EXPECT_EQ(IdsOf(other, {u"init", u"myfilename", u"callingapptitle"}, ids), S_OK);
    EXPECT_EQ(ids, (std::vector<DISPID>{0x60030005, 1, 0}));
  }
}

TEST_F(DispatchTest, UnknownNamesAreMarkedUnknown) {
  std::vector<DISPID> ids;
  EXPECT_EQ(IdsOf(context, {u"SetChannels", u"Channel"}, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids, (std::vector<DISPID>{DISPID_UNKNOWN, DISPID_UNKNOWN}));

  // The member and the known parameter are still named.
  EXPECT_EQ(IdsOf(context, {u"SetChannel", u"Level", u"Channel"}, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids, (std::vector<DISPID>{0x60030003, DISPID_UNKNOWN, 0}));

  EXPECT_EQ(IdsOf(context, {u"Disable", u"Channel"}, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids, (std::vector<DISPID>{0x60030000, DISPID_UNKNOWN}));

  // A member name is not a prefix match, nor a name with more than ASCII case folded.
  EXPECT_EQ(IdsOf(context, {u"Dis"}, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(IdsOf(context, {u"\u0130nit"}, ids), DISP_E_UNKNOWNNAME);

  GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  base::OleString init = base::Utf8ToOle("Init");
  LPOLESTR name = init.data();
  DISPID id = 0;
  EXPECT_EQ(contract::DispatchGetIDsOfNames(context, other, &name, 1, &id),
            DISP_E_UNKNOWNINTERFACE);
}

// --- flags, members and results -----------------------------------------------------------

TEST_F(DispatchTest, MethodAndPropertyGetCallWhilePutsFindNoMember) {
  const std::pair<WORD, HRESULT> cases[] = {
      {DISPATCH_METHOD, S_OK},
      {DISPATCH_PROPERTYGET, S_OK},
      {DISPATCH_METHOD | DISPATCH_PROPERTYGET, S_OK},
      {DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND},
      {DISPATCH_PROPERTYPUTREF, DISP_E_MEMBERNOTFOUND},
      {DISPATCH_METHOD | DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND},
      {0, DISP_E_MEMBERNOTFOUND},
  };
  for (const auto& [flags, expected] : cases) {
    driver.calls.clear();
    EXPECT_EQ(Call(contract::member::kPluginName, {}, flags), expected) << "flags " << flags;
    EXPECT_EQ(driver.calls.size(), expected == S_OK ? 1u : 0u) << "flags " << flags;
  }
  EXPECT_EQ(Call(0x60030007, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(0, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(DispatchTest, ResultsAreBooleansAndTheDisplayName) {
  ASSERT_EQ(Call(contract::member::kDisable, {}), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  ASSERT_EQ(Call(contract::member::kEnable, {}), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
  ASSERT_EQ(Call(contract::member::kPluginName, {}, DISPATCH_PROPERTYGET), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(ResultText(), driver.name);

  // No place for the result is fine too.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(contract::DispatchInvoke(context, driver, contract::member::kTerm, IID_NULL,
                                     DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(contract::DispatchInvoke(context, driver, contract::member::kConfigure, IID_NULL,
                                     DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(driver.calls,
            (std::vector<std::string>{"Disable", "Enable", "PluginName", "Term", "Configure"}));
}

// --- argument order ------------------------------------------------------------------------

TEST_F(DispatchTest, ArgumentsArriveLastFirstOrByName) {
  ASSERT_EQ(SetChannel(args.ByValue(VT_I4, 5), args.ByValue(VT_I4, 200)), S_OK);
  EXPECT_EQ(driver.channel, 5);
  EXPECT_EQ(driver.value, 200);

  std::vector<DISPID> ids;
  ASSERT_EQ(IdsOf(context, {u"SetChannel", u"VALUE", u"channel"}, ids), S_OK);
  ASSERT_EQ(Call(contract::member::kSetChannel, {args.ByValue(VT_I4, 201), args.ByValue(VT_I4, 6)},
                 DISPATCH_METHOD, {ids[1], ids[2]}),
            S_OK);
  EXPECT_EQ(driver.channel, 6);
  EXPECT_EQ(driver.value, 201);

  // One named argument after one positional one.
  ASSERT_EQ(Call(contract::member::kSetChannel, {args.ByValue(VT_I4, 202), args.ByValue(VT_I4, 7)},
                 DISPATCH_METHOD, {1}),
            S_OK);
  EXPECT_EQ(driver.channel, 7);
  EXPECT_EQ(driver.value, 202);

  ASSERT_EQ(Call(contract::member::kInit,
                 {args.ByValue(VT_BSTR, 0, u"Veltrano.out"), args.ByValue(VT_BSTR, 0, u"Show")}),
            S_OK);
  EXPECT_EQ(driver.title, "Show");
  EXPECT_EQ(driver.filename, "Veltrano.out");
}

TEST_F(DispatchTest, WrongArgumentsAreRefusedBeforeTheCall) {
  struct Case {
    const char* label;
    DISPID member;
    std::vector<VARIANT> arguments;
    std::vector<DISPID> named;
    HRESULT expected;
    UINT argumentError;  // 99: not set
  };
  const Case cases[] = {
      {"too few",
       contract::member::kSetChannel,
       {args.ByValue(VT_I4, 1)},
       {},
       DISP_E_BADPARAMCOUNT,
       99},
      {"none", contract::member::kInit, {}, {}, DISP_E_BADPARAMCOUNT, 99},
      {"too many",
       contract::member::kSetChannel,
       {args.ByValue(VT_I4), args.ByValue(VT_I4), args.ByValue(VT_I4)},
       {},
       DISP_E_BADPARAMCOUNT,
       99},
      {"one for none",
       contract::member::kDisable,
       {args.ByValue(VT_I4)},
       {},
       DISP_E_BADPARAMCOUNT,
       99},
      {"missing value",
       contract::member::kSetChannel,
       {args.Missing(), args.ByValue(VT_I4, 1)},
       {},
       DISP_E_PARAMNOTOPTIONAL,
       0},
      {"missing title",
       contract::member::kInit,
       {args.ByValue(VT_BSTR, 0, u"x"), args.Missing()},
       {},
       DISP_E_PARAMNOTOPTIONAL,
       1},
      {"named beyond",
       contract::member::kSetChannel,
       {args.ByValue(VT_I4), args.ByValue(VT_I4)},
       {2},
       DISP_E_PARAMNOTFOUND,
       0},
      {"named twice",
       contract::member::kSetChannel,
       {args.ByValue(VT_I4), args.ByValue(VT_I4)},
       {0, 0},
       DISP_E_PARAMNOTFOUND,
       1},
      {"named over positional",
       contract::member::kSetChannel,
       {args.ByValue(VT_I4), args.ByValue(VT_I4)},
       {0},
       DISP_E_PARAMNOTFOUND,
       0},
      {"property put argument",
       contract::member::kSetChannel,
       {args.ByValue(VT_I4), args.ByValue(VT_I4)},
       {DISPID_PROPERTYPUT, 0},
       DISP_E_PARAMNOTFOUND,
       0},
  };
  for (const auto& c : cases) {
    argumentError = 99;
    EXPECT_EQ(Call(c.member, c.arguments, DISPATCH_METHOD, c.named), c.expected) << c.label;
    EXPECT_EQ(argumentError, c.argumentError) << c.label;
  }
  EXPECT_TRUE(driver.calls.empty());
}

// --- coercion ------------------------------------------------------------------------------

struct Coercion {
  const char* label;
  VARTYPE vt;
  double number;
  std::u16string_view text;
  HRESULT expected;
  // Compared only in rows that expect S_OK; the 0 in failing rows is a filler.
  std::int32_t value;
};

// Fractions round to the nearest integer and halves to the even one: 2.5 gives 2, 3.5 gives 4,
// -2.5 gives -2. The range is checked after rounding, so 2147483647.4 still fits, while
// 2147483647.5 becomes 2147483648 and overflows. True becomes -1, the numeric value of
// VARIANT_TRUE. In text, the English comma is a group separator and is dropped, so "1,5" reads as
// 15, and eight hexadecimal digits are taken as a 32-bit pattern.
const Coercion kToInt32[] = {
    {"I1", VT_I1, -5, {}, S_OK, -5},
    {"UI1", VT_UI1, 200, {}, S_OK, 200},
    {"I2", VT_I2, -300, {}, S_OK, -300},
    {"UI2", VT_UI2, 60000, {}, S_OK, 60000},
    {"I4", VT_I4, -7, {}, S_OK, -7},
    {"UI4 top", VT_UI4, 2147483647, {}, S_OK, 2147483647},
    {"UI4 beyond", VT_UI4, 2147483648.0, {}, DISP_E_OVERFLOW, 0},
    {"INT", VT_INT, 12, {}, S_OK, 12},
    {"UINT beyond", VT_UINT, 3e9, {}, DISP_E_OVERFLOW, 0},
    {"I8 bottom", VT_I8, -2147483648.0, {}, S_OK, std::numeric_limits<std::int32_t>::min()},
    {"I8 beyond", VT_I8, 2147483648.0, {}, DISP_E_OVERFLOW, 0},
    {"UI8", VT_UI8, 255, {}, S_OK, 255},
    {"UI8 beyond", VT_UI8, 1e19, {}, DISP_E_OVERFLOW, 0},
    {"R4 half down", VT_R4, 2.5, {}, S_OK, 2},
    {"R4 half up", VT_R4, 3.5, {}, S_OK, 4},
    {"R8 negative half", VT_R8, -2.5, {}, S_OK, -2},
    {"R8 above half", VT_R8, 2.5000001, {}, S_OK, 3},
    {"R8 top", VT_R8, 2147483647.4, {}, S_OK, 2147483647},
    {"R8 rounds beyond", VT_R8, 2147483647.5, {}, DISP_E_OVERFLOW, 0},
    {"R8 NaN", VT_R8, std::nan(""), {}, DISP_E_OVERFLOW, 0},
    {"R8 infinite", VT_R8, -HUGE_VAL, {}, DISP_E_OVERFLOW, 0},
    {"CY half down", VT_CY, 2.5, {}, S_OK, 2},
    {"CY half up", VT_CY, 3.5, {}, S_OK, 4},
    {"CY negative", VT_CY, -1.5, {}, S_OK, -2},
    {"CY beyond", VT_CY, 3e9, {}, DISP_E_OVERFLOW, 0},
    {"BOOL true", VT_BOOL, 1, {}, S_OK, -1},
    {"BOOL false", VT_BOOL, 0, {}, S_OK, 0},
    {"BSTR blanks", VT_BSTR, 0, u" 42 ", S_OK, 42},
    {"BSTR hexadecimal", VT_BSTR, 0, u"&HFF", S_OK, 255},
    {"BSTR bit pattern", VT_BSTR, 0, u"&HFFFFFFFF", S_OK, -1},
    {"BSTR grouping", VT_BSTR, 0, u"1,5", S_OK, 15},
    {"BSTR fraction", VT_BSTR, 0, u"2.5", S_OK, 2},
    {"BSTR letters", VT_BSTR, 0, u"abc", DISP_E_TYPEMISMATCH, 0},
    {"BSTR empty", VT_BSTR, 0, u"", DISP_E_TYPEMISMATCH, 0},
    {"BSTR beyond", VT_BSTR, 0, u"1e10", DISP_E_OVERFLOW, 0},
    {"EMPTY", VT_EMPTY, 0, {}, S_OK, 0},
    {"NULL", VT_NULL, 0, {}, DISP_E_TYPEMISMATCH, 0},
    {"DISPATCH", VT_DISPATCH, 0, {}, DISP_E_TYPEMISMATCH, 0},
    {"ERROR", VT_ERROR, 5, {}, DISP_E_TYPEMISMATCH, 0},
};

TEST_F(DispatchTest, NumericArgumentsConvertByValueAndByReference) {
  for (const auto& c : kToInt32) {
    // The three ways a host may pass the value; EMPTY and NULL have no by-reference form.
    bool plainOnly = c.vt == VT_EMPTY || c.vt == VT_NULL;
    std::vector<std::pair<const char*, VARIANT>> forms = {
        {"by value", args.ByValue(c.vt, c.number, c.text)},
        {"through a variant", args.ReferenceToVariant(args.ByValue(c.vt, c.number, c.text))}};
    if (!plainOnly) forms.emplace_back("by reference", args.ByReference(c.vt, c.number, c.text));
    for (const auto& [form, argument] : forms) {
      SCOPED_TRACE(std::string(c.label) + ", " + form);
      // No row converts to 12345, so finding it still there after a failure shows that the driver
      // was not given a value.
      driver.value = 12345;
      argumentError = 99;
      // Compared with a second Take() after the call: conversion must not write through a
      // reference into the caller's variable.
      auto before = args.Take();
      EXPECT_EQ(SetChannel(args.ByValue(VT_I4, 1), argument), c.expected);
      if (c.expected == S_OK) {
        EXPECT_EQ(driver.value, c.value);
      } else {
        EXPECT_EQ(argumentError, 0u);  // rgvarg[0], the last parameter
        EXPECT_EQ(driver.value, 12345);
      }
      EXPECT_TRUE(args.Take() == before) << "an argument was written";
    }
  }
}

TEST_F(DispatchTest, ArgumentErrorNamesTheIndexInRgvarg) {
  EXPECT_EQ(SetChannel(args.ByValue(VT_BSTR, 0, u"x"), args.ByValue(VT_I4, 1)),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argumentError, 1u);
  EXPECT_EQ(Call(contract::member::kSetChannel, {args.ByValue(VT_R8, 1e12), args.ByValue(VT_I4, 1)},
                 DISPATCH_METHOD, {0, 1}),
            DISP_E_OVERFLOW);
  EXPECT_EQ(argumentError, 0u);
  // An unknown type is reported as such.
  EXPECT_EQ(SetChannel(args.ByValue(VT_I4, 1), args.ByValue(0x7F)), DISP_E_BADVARTYPE);
  EXPECT_EQ(argumentError, 0u);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(DispatchTest, TextArgumentsUseTheUsersSeparators) {
  // Set after the context was built; it takes effect because the context asks for the format
  // through formatSource.
  format = kGerman;
  ASSERT_EQ(SetChannel(args.ByValue(VT_BSTR, 0, u"  1,5 "), args.ByValue(VT_BSTR, 0, u"1.000")),
            S_OK);
  // With the German comma as decimal separator "1,5" is one and a half, which rounds to the even
  // 2, and the dot in "1.000" merely groups digits.
  EXPECT_EQ(driver.channel, 2);
  EXPECT_EQ(driver.value, 1000);
  EXPECT_EQ(SetChannel(args.ByValue(VT_I4, 1), args.ByValue(VT_BSTR, 0, u"2.5")), S_OK);
  // The dot is dropped as a group separator, so "2.5" reads as 25 and raises no error.
  EXPECT_EQ(driver.value, 25);
}

TEST_F(DispatchTest, StringParametersTakeTextForms) {
  struct Case {
    const char* label;
    VARIANT argument;
    base::NumberFormat format;
    std::string text;
  };
  const Case cases[] = {
      {"BSTR", args.ByValue(VT_BSTR, 0, u"Show \u00FC \U0001F600"), kEnglish,
       "Show \xC3\xBC \xF0\x9F\x98\x80"},
      {"BSTR by reference", args.ByReference(VT_BSTR, 0, u"Lichtpult"), kEnglish, "Lichtpult"},
      {"BSTR with a zero", args.ByValue(VT_BSTR, 0, std::u16string_view(u"a\0b", 3)), kEnglish,
       std::string("a\0b", 3)},
      {"I4", args.ByValue(VT_I4, -42), kEnglish, "-42"},
      {"I1", args.ByValue(VT_I1, -5), kEnglish, "-5"},
      {"R8", args.ByValue(VT_R8, 1.5), kEnglish, "1.5"},
      {"R8 German", args.ByValue(VT_R8, 1.5), kGerman, "1,5"},
      {"R8 large", args.ByValue(VT_R8, 1e20), kEnglish, "1E+20"},
      {"R4", args.ByValue(VT_R4, 0.1), kEnglish, "0.1"},
      {"CY", args.ByValue(VT_CY, -1.25), kGerman, "-1,25"},
      {"BOOL", args.ByValue(VT_BOOL, 1), kEnglish, "True"},
      {"EMPTY", args.ByValue(VT_EMPTY), kEnglish, ""},
  };
  const VARIANT file = args.ByValue(VT_BSTR, 0, u"f");
  for (const auto& c : cases) {
    format = c.format;
    auto before = args.Take();
    ASSERT_EQ(Call(contract::member::kInit, {file, c.argument}), S_OK) << c.label;
    EXPECT_EQ(driver.title, c.text) << c.label;
    EXPECT_TRUE(args.Take() == before) << c.label;
  }
  EXPECT_EQ(Call(contract::member::kInit, {args.ByValue(VT_NULL), args.ByValue(VT_BSTR, 0, u"t")}),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argumentError, 0u);
}

// --- failures ------------------------------------------------------------------------------

TEST_F(DispatchTest, RuntimeErrorBecomesAnExceptionReport) {
  driver.raise = [] {
    throw base::RuntimeError(453, "Can't find DLL entry point DMXSEND in dmxcrd32");
  };
  EXPECT_EQ(Call(contract::member::kEnable, {}), DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(exception.scode), 0x800A01C5u);
  EXPECT_EQ(exception.wCode, 0);
  EXPECT_EQ(base::OleToUtf8(exception.bstrDescription),
            "Can't find DLL entry point DMXSEND in dmxcrd32");
  EXPECT_EQ(base::OleToUtf8(exception.bstrSource), "Veltrano");
  EXPECT_EQ(driver.calls, std::vector<std::string>{"Enable"});

  // Without a place for the report the status itself carries the number.
  driver.raise = [] { throw base::Overflow(); };
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(static_cast<std::uint32_t>(
                contract::DispatchInvoke(context, driver, contract::member::kTerm, IID_NULL,
                                         DISPATCH_METHOD, &none, &result, nullptr, nullptr)),
            0x800A0006u);
}

TEST_F(DispatchTest, NothingEscapesToTheHost) {
  struct Case {
    const char* label;
    std::function<void()> raise;
    HRESULT expected;  // S_OK: any failure
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"library exception", [] { throw std::out_of_range("vector"); }, S_OK},
      {"anything", [] { throw 42; }, S_OK},
  };
  for (const auto& c : cases) {
    driver.raise = c.raise;
    HRESULT hr = S_OK;
    EXPECT_NO_THROW(hr = Call(contract::member::kDisable, {})) << c.label;
    EXPECT_TRUE(FAILED(hr)) << c.label;
    if (c.expected != S_OK) {
      EXPECT_EQ(hr, c.expected) << c.label;
    }
  }
  driver.raise = nullptr;

  // Failures while the arguments are converted: the number format cannot be had.
  formatSource = []() -> base::NumberFormat { throw std::bad_alloc(); };
  HRESULT hr = S_OK;
  EXPECT_NO_THROW(hr = SetChannel(args.ByValue(VT_BSTR, 0, u"1"), args.ByValue(VT_I4, 1)));
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  formatSource = []() -> base::NumberFormat {
    throw base::RuntimeError(48, "Error in loading DLL");
  };
  EXPECT_NO_THROW(hr = SetChannel(args.ByValue(VT_BSTR, 0, u"1"), args.ByValue(VT_I4, 1)));
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(exception.scode), 0x800A0030u);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"Disable", "Disable", "Disable"}));
}

}  // namespace
}  // namespace dmx::test
