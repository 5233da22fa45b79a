// Calls by name with arguments of any type built from the input: nothing crashes, nothing
// escapes, the status is a failure or S_OK, and by-reference arguments are never written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "contract/dispatch.h"
#include "contract/member_table.h"
#include "platform/automation_functions.h"

namespace dmx::fuzz {
namespace {

// Reads the input front to back; past its end everything is zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Past the end this returns 0 and leaves at_ alone, so short input still describes a complete
  // call.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The first byte read becomes the most significant: seven zero bytes and then 01 give 1.
  std::uint64_t Bits() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    return bits;
  }
  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Raises what the input asks for, after the call arrived.
class ThrowingDriver final : public contract::OutputDriver {
 public:
  bool Disable() override { return Enter(); }
  bool Enable() override { return Enter(); }
  std::string PluginName() override { return Enter() ? "Scenara Interface" : ""; }
  bool SetChannel(std::int32_t, std::int32_t) override { return Enter(); }
  bool Configure() override { return Enter(); }
  bool Init(const std::string&, const std::string&) override { return Enter(); }
  bool Term() override { return Enter(); }

  // Set to 0..7 before the call: 1 to 5 throw, 0 and 6 return true, 7 returns false.
  int raise = 0;

 private:
  bool Enter() {
    switch (raise) {
      case 1:
        throw base::Overflow();
      case 2:
        throw base::RuntimeError(0x7FFFFFFF, "odd number");
      case 3:
        throw std::bad_alloc();
      case 4:
        throw std::runtime_error("library");
      case 5:
        throw 5;
      default:
        return raise % 2 == 0;
    }
  }
};

// Build picks an entry by its first byte modulo 24 and takes two flags from the same byte: 0x40
// for by reference, 0x80 for the null or self-referring form. 0x4B is 75, and 75 % 24 is 3, so it
// gives VT_I4 by reference with a valid pointer.
constexpr VARTYPE kTypes[] = {VT_EMPTY,   VT_NULL,    VT_I2,      VT_I4,       VT_R4,    VT_R8,
                              VT_CY,      VT_DATE,    VT_BSTR,    VT_DISPATCH, VT_ERROR, VT_BOOL,
                              VT_VARIANT, VT_UNKNOWN, VT_DECIMAL, VT_I1,       VT_UI1,   VT_UI2,
                              VT_UI4,     VT_I8,      VT_UI8,     VT_INT,      VT_UINT,  0x7F};

// Builds the arguments and owns everything they point to.
class Arguments {
 public:
  // Strings are freed here once each. The VARIANTs that hold them are copies sharing the same
  // pointer, so clearing those as well would free the text twice.
  ~Arguments() {
    for (BSTR text : strings_) SysFreeString(text);
  }

  // The returned VARIANT may point into targets_ and strings_, so it is usable only while this
  // object lives.
  VARIANT Build(Input& in, int depth) {
    const std::uint8_t kind = in.Byte();
    VARTYPE vt = kTypes[kind % std::size(kTypes)];
    const bool byReference = (kind & 0x40) != 0;
    VARIANT v;
    VariantInit(&v);
    if (vt == VT_VARIANT) {
      // A reference to another argument, to a deeper chain, or to itself.
      VARIANT& target = targets_.emplace_back();  // a deque: earlier targets stay in place
      VariantInit(&target);
      // A target that refers to itself is a chain without end, which the callee has to give up on
      // by itself.
      if ((kind & 0x80) != 0) {
        target.vt = VT_BYREF | VT_VARIANT;
        target.pvarVal = &target;
      } else if (depth < 6) {
        // Depth counts from 0, and at 6 the target stays VT_EMPTY, which bounds the recursion
        // however long the input is.
        target = Build(in, depth + 1);
      }
      v.vt = VT_BYREF | VT_VARIANT;
      v.pvarVal = &target;
      return v;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = vt;
    // Fills the value with raw bits whatever the type, so floating values can be NaN or infinite
    // and a Boolean can be neither 0 nor -1.
    value.ullVal = in.Bits();
    if (vt == VT_BSTR) {
      std::u16string text;
      for (std::uint8_t length = in.Byte() % 24; length > 0; --length) {
        text.push_back(static_cast<char16_t>(in.Byte() | (in.Byte() << 8)));
      }
      // By convention a null BSTR is an empty string, so this is a legal argument.
      value.bstrVal = (kind & 0x80) != 0 ? nullptr : Text(text);
    }
    // Has to follow the raw fill, which would otherwise leave a wild interface pointer for the
    // callee to use.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) value.punkVal = nullptr;
    if (!byReference) return value;
    VARIANT& target = targets_.emplace_back(value);
    v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    // The union's value fields share an address, so &target.llVal serves a VT_I2 or VT_R8 as well.
    // For VT_BSTR the 0x80 bit has already made the string null, so the reference itself stays
    // valid.
    v.byref = (kind & 0x80) != 0 && vt != VT_BSTR ? nullptr : &target.llVal;
    return v;
  }

  // The bytes every by-reference argument points at, and the texts of all strings.
  std::string Snapshot() const {
    std::string s;
    for (const VARIANT& v : targets_) s.append(reinterpret_cast<const char*>(&v), sizeof v);
    for (BSTR text : strings_) {
      // The length comes from the string's own prefix, so characters after an embedded zero are
      // compared too.
      s.append(reinterpret_cast<const char*>(text), SysStringByteLen(text));
    }
    return s;
  }

 private:
  BSTR Text(const std::u16string& text) {
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (b == nullptr) std::abort();
    strings_.push_back(b);
    return b;
  }

  std::deque<VARIANT> targets_;
  std::vector<BSTR> strings_;
};

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t memberByte = in.Byte();
  const DISPID member = memberByte < 0xF0 ? 0x60030000 + memberByte % 9 : memberByte - 0x100;
  const WORD flags = static_cast<WORD>(in.Byte() & 0x0F);
  const UINT count = in.Byte() % 4;
  const UINT namedCount = in.Byte() % 4;  // may exceed count
  ThrowingDriver driver;
  driver.raise = in.Byte() % 8;
  const bool german = (in.Byte() & 1) != 0;

  Arguments arguments;
  std::vector<VARIANT> rgvarg;
  for (UINT i = 0; i < count; ++i) rgvarg.push_back(arguments.Build(in, 0));
  std::vector<DISPID> named;
  for (UINT i = 0; i < namedCount; ++i) named.push_back(static_cast<std::int8_t>(in.Byte()) % 5);

  const contract::DispatchContext context{
      contract::OutputDriverMembers(german ? contract::ChannelParameterNames::kChannelVALUE
                                           : contract::ChannelParameterNames::kLowerCase),
      "Scenara", [german] {
        return german ? base::NumberFormat{",", "."} : base::NumberFormat{};
      }};
  DISPPARAMS params{rgvarg.empty() ? nullptr : rgvarg.data(),
                    named.empty() ? nullptr : named.data(), count, namedCount};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  constexpr UINT kUntouched = 0xFFFFFFFF;
  UINT argumentError = kUntouched;

  const std::string before = arguments.Snapshot();
  HRESULT hr = S_OK;
  try {
    hr = contract::DispatchInvoke(context, driver, member, IID_NULL, flags, &params, &result,
                                  &exception, &argumentError);
  } catch (...) {
    std::abort();  // nothing may escape to the host
  }
  if (arguments.Snapshot() != before) std::abort();
  if (hr != S_OK && SUCCEEDED(hr)) std::abort();
  if (argumentError != kUntouched && argumentError >= count) std::abort();
  if (hr == DISP_E_EXCEPTION && exception.scode == 0) std::abort();
  if (SUCCEEDED(hr) && (result.vt != VT_BOOL && result.vt != VT_BSTR)) std::abort();

  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  (void)in.Empty();
  return 0;
}

}  // namespace
}  // namespace dmx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return dmx::fuzz::TestOneInput(data, size);
}
