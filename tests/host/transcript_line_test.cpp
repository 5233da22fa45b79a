// The line dmxhost prints for each call: every outcome in its form, and every byte of a name or
// a text printable on that one line.
#include "host/script_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace dmx::test {
namespace {

// Builds call results by hand and compares the line printed for each, so no driver or script is
// needed. Small helpers make the three kinds of outcome: a success with a result type, an
// exception raised by the called object, and a plain failure status. A success leaves its value
// fields at their defaults, which is why an untouched Boolean is expected to print as False.
client::CallResult Succeeded(VARTYPE type) {
  client::CallResult call;
  call.resultType = type;
  return call;
}

// An exception carries its number in either code or scode, and the cases fill at most one of them.
client::CallResult Raised(WORD code, SCODE scode, const std::string& description) {
  client::CallResult call;
  call.status = DISP_E_EXCEPTION;
  call.exception.code = code;
  call.exception.scode = scode;
  call.exception.description = description;
  return call;
}

client::CallResult Failed(HRESULT status) {
  client::CallResult call;
  call.status = status;
  return call;
}

TEST(TranscriptLineTest, EachOutcomeHasItsForm) {
  client::CallResult yes = Succeeded(VT_BOOL);
  yes.boolean = VARIANT_TRUE;
  client::CallResult text = Succeeded(VT_BSTR);
  text.text = R"(say "hi" \ bye)";
  client::CallResult number = Succeeded(VT_I4);
  number.integer = -5;
  const struct {
    const char* member;
    client::CallResult call;
    std::string line;
  } cases[] = {
      {"Enable", yes, "Enable -> True"},
      {"Disable", Succeeded(VT_BOOL), "Disable -> False"},
      {"PluginName", text, R"(PluginName -> "say \"hi\" \\ bye")"},
      {"Init", Succeeded(VT_EMPTY), "Init -> Empty"},
      {"Count", number, "Count -> -5"},
      {"Level", Succeeded(VT_R8), "Level -> (type 5)"},
      {"Enable", Raised(0, static_cast<SCODE>(0x800A01C5u), "Can't find DLL entry point"),
       "Enable -> error 453: Can't find DLL entry point"},
      {"Term", Raised(6, 0, "Overflow"), "Term -> error 6: Overflow"},
      {"Init", Raised(0, E_OUTOFMEMORY, "ignored"), "Init -> failed 0x8007000E (out of memory)"},
      {"Init", Raised(0, 0, ""), "Init -> failed 0x80020009 (exception occurred)"},
      {"Inti", Failed(DISP_E_UNKNOWNNAME), "Inti -> failed 0x80020006 (unknown name)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::DescribeCall(c.member, c.call), c.line);
  }
}

TEST(TranscriptLineTest, NamesAndTextsPrintEscapedOnTheirLine) {
  client::CallResult text = Succeeded(VT_BSTR);
  text.text = std::string("a\0b\r\n\x1B[2J\xC3\xBC", 11);
  const struct {
    const char* label;
    std::string member;
    client::CallResult call;
    std::string line;
  } cases[] = {
      {"a zero in the name", std::string("Init\0x", 6), Failed(DISP_E_UNKNOWNNAME),
       R"(Init\x00x -> failed 0x80020006 (unknown name))"},
      {"controls in a text result", "PluginName", text,
       "PluginName -> \"a\\x00b\\x0D\\x0A\\x1B[2J\xC3\xBC\""},
      {"an escape sequence in an error text", "Init",
       Raised(0, static_cast<SCODE>(0x800A004Bu),
              "Path/File access error: line \xE2\x80\x9C\x1B[31mRED\x1B[0m\xE2\x80\x9D"),
       "Init -> error 75: Path/File access error: line "
       "\xE2\x80\x9C\\x1B[31mRED\\x1B[0m\xE2\x80\x9D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::DescribeCall(c.member, c.call), c.line) << c.label;
  }
}

}  // namespace
}  // namespace dmx::test
