// Calls by name as the host and the tests' client make them: arguments by reference, the
// result and the exception report read and freed, names the object must not see.
#include "client/member_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bstr_text.h"
#include "tests/support/fake_object.h"

namespace dmx::test {
namespace {

BSTR Text(const std::string& utf8) {
  const base::OleString text = base::Utf8ToOle(utf8);
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

TEST(MemberCallTest, ArgumentsGoByReferenceLastFirst) {
  FakeObject object;
  std::vector<std::string> seen;
  object.answer = [&seen](DISPPARAMS& params, VARIANT& result, EXCEPINFO&, UINT&) {
    for (UINT i = 0; i < params.cArgs; ++i) {
      const VARIANT& v = params.rgvarg[i];
      if (v.vt == (VT_I4 | VT_BYREF)) seen.push_back(std::to_string(*v.plVal));
      if (v.vt == (VT_BSTR | VT_BYREF)) seen.push_back(platform::BstrToUtf8(*v.pbstrVal));
    }
    EXPECT_EQ(params.cNamedArgs, 0u);
    result.vt = VT_BOOL;
    result.boolVal = VARIANT_TRUE;
    return S_OK;
  };
  const std::vector<client::Argument> arguments = {7, std::string("Gr\xC3\xBC\x00n", 5), -1};
  const client::CallResult call = client::CallMember(object, "SetChannel", arguments);

  EXPECT_EQ(call.status, S_OK);
  EXPECT_EQ(object.askedNames, std::vector<std::string>{"SetChannel"});
  EXPECT_EQ(object.invokedId, FakeObject::kMemberId);
  EXPECT_EQ(object.invokedFlags, DISPATCH_METHOD);
  EXPECT_EQ(seen, (std::vector<std::string>{"-1", std::string("Gr\xC3\xBC\x00n", 5), "7"}));
  EXPECT_EQ(call.resultType, VT_BOOL);
  EXPECT_EQ(call.boolean, VARIANT_TRUE);
  EXPECT_EQ(object.references, 1u);
}

TEST(MemberCallTest, TheResultIsReadAndCleared) {
  FakeObject object;
  object.member = "PluginName";
  struct Case {
    const char* label;
    std::function<void(VARIANT&)> fill;
    VARTYPE type;
    std::int32_t integer;
    std::string text;
  };
  // For a type that is neither text nor integer, the call reports the type alone and leaves
  // integer at 0 and text empty.
  const Case cases[] = {
      {"text",
       [](VARIANT& r) {
         r.vt = VT_BSTR;
         r.bstrVal = Text("Scenara Interface");
       },
       VT_BSTR, 0, "Scenara Interface"},
      {"integer",
       [](VARIANT& r) {
         r.vt = VT_I4;
         r.lVal = -42;
       },
       VT_I4, -42, ""},
      {"another type",
       [](VARIANT& r) {
         r.vt = VT_R8;
         r.dblVal = 1.5;
       },
       VT_R8, 0, ""},
      {"nothing", [](VARIANT&) {}, VT_EMPTY, 0, ""},
      // Cleared: the reference the result held goes back.
      {"an object",
       [&object](VARIANT& r) {
         r.vt = VT_DISPATCH;
         r.pdispVal = &object;
         // This second reference belongs to the result. Clearing the result releases it, which
         // brings the count back to 1 in the check below.
         object.AddRef();
       },
       VT_DISPATCH, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    object.answer = [&c](DISPPARAMS&, VARIANT& result, EXCEPINFO&, UINT&) {
      c.fill(result);
      return S_OK;
    };
    const client::CallResult call = client::CallMember(object, "PluginName", {});
    EXPECT_EQ(call.status, S_OK);
    EXPECT_EQ(call.resultType, c.type);
    EXPECT_EQ(call.integer, c.integer);
    EXPECT_EQ(call.text, c.text);
    EXPECT_EQ(object.references, 1u);
  }
}

// An object may leave its report empty and set this function in pfnDeferredFillIn. Whoever
// receives the report has to call it before reading the fields, or they would all be blank.
HRESULT STDMETHODCALLTYPE FillInLater(EXCEPINFO* exception) {
  exception->scode = static_cast<SCODE>(0x800A01C5u);
  exception->bstrSource = Text("Veltrano");
  exception->bstrDescription = Text("Can't find DLL entry point DMXSEND in dmxcrd32");
  exception->bstrHelpFile = Text("help");
  return S_OK;
}

TEST(MemberCallTest, TheExceptionReportIsFilledInReadAndFreed) {
  struct Case {
    const char* label;
    std::function<void(EXCEPINFO&)> fill;
    SCODE status;
    std::int32_t number;
    std::string description;
  };
  // An error number is the low 16 bits of a status of the form 0x800Annnn: 0x01C5 is 453. A report
  // with only wCode 6 is turned into 0x800A0006. E_OUTOFMEMORY lies outside that range, so it
  // stays the status and the number is 0.
  const Case cases[] = {
      {"filled in later", [](EXCEPINFO& e) { e.pfnDeferredFillIn = FillInLater; },
       static_cast<SCODE>(0x800A01C5u), 453, "Can't find DLL entry point DMXSEND in dmxcrd32"},
      {"by its code",
       [](EXCEPINFO& e) {
         e.wCode = 6;
         e.bstrDescription = Text("Overflow");
       },
       static_cast<SCODE>(0x800A0006u), 6, "Overflow"},
      {"another failure", [](EXCEPINFO& e) { e.scode = E_OUTOFMEMORY; }, E_OUTOFMEMORY, 0, ""},
  };
  FakeObject object;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    object.answer = [&c](DISPPARAMS&, VARIANT&, EXCEPINFO& exception, UINT&) {
      c.fill(exception);
      return DISP_E_EXCEPTION;
    };
    const client::CallResult call = client::CallMember(object, "SetChannel", {1, 2});
    EXPECT_EQ(call.status, DISP_E_EXCEPTION);
    EXPECT_EQ(call.exception.Status(), c.status);
    EXPECT_EQ(call.exception.RuntimeErrorNumber(), c.number);
    EXPECT_EQ(call.exception.description, c.description);
  }
}

TEST(MemberCallTest, ArgumentFailuresNameTheirIndex) {
  FakeObject object;
  object.answer = [](DISPPARAMS&, VARIANT&, EXCEPINFO&, UINT& argumentError) {
    argumentError = 1;
    return DISP_E_TYPEMISMATCH;
  };
  const client::CallResult call = client::CallMember(object, "SetChannel", {1, std::string("x")});
  EXPECT_EQ(call.status, DISP_E_TYPEMISMATCH);
  // The index is passed on as the object gave it. It counts in the reversed list, so with two
  // arguments 1 means the first one, the integer.
  EXPECT_EQ(call.argumentError, 1u);
}

TEST(MemberCallTest, UnknownNamesAreNotCalled) {
  FakeObject object;
  bool invoked = false;
  object.answer = [&invoked](DISPPARAMS&, VARIANT&, EXCEPINFO&, UINT&) {
    invoked = true;
    return S_OK;
  };
  // The name lookup fails first, and its status is returned without a call to Invoke.
  EXPECT_EQ(client::CallMember(object, "SetChannels", {}).status, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(object.askedNames, std::vector<std::string>{"SetChannels"});

  // The object reads a name up to its first zero: this one would reach SetChannel.
  object.askedNames.clear();
  // The length 12 takes in the ten letters, the zero and the x; without it the string would end at
  // the zero and be a valid name.
  const std::string zero("SetChannel\0x", 12);
  EXPECT_EQ(client::CallMember(object, zero, {1, 2}).status, DISP_E_UNKNOWNNAME);
  // The name is refused before the object is asked at all, unlike the unknown name above.
  EXPECT_TRUE(object.askedNames.empty());
  EXPECT_FALSE(invoked);
}

}  // namespace
}  // namespace dmx::test
