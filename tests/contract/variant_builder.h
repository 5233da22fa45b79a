// Builds dispatch arguments of any type, by value or by reference, and owns what they point to.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/com.h"
#include "base/ole_text.h"
#include "platform/automation_functions.h"

namespace dmx::test {

class VariantBuilder {
 public:
  VariantBuilder() = default;
  VariantBuilder(const VariantBuilder&) = delete;
  VariantBuilder& operator=(const VariantBuilder&) = delete;
  ~VariantBuilder() {
    for (BSTR text : strings_) SysFreeString(text);
  }

  // `number` fills the numeric types (currency in units, not ten-thousandths), `text` a BSTR;
  // VT_ERROR takes `number` as its status code.
  VARIANT ByValue(VARTYPE vt, double number = 0, std::u16string_view text = {}) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
      case VT_I1:
        v.cVal = static_cast<CHAR>(static_cast<signed char>(number));
        break;
      case VT_UI1:
        v.bVal = static_cast<BYTE>(number);
        break;
      case VT_I2:
        v.iVal = static_cast<SHORT>(number);
        break;
      case VT_UI2:
        v.uiVal = static_cast<USHORT>(number);
        break;
      case VT_I4:
        v.lVal = static_cast<LONG>(number);
        break;
      case VT_UI4:
        v.ulVal = static_cast<ULONG>(number);
        break;
      case VT_INT:
        v.intVal = static_cast<INT>(number);
        break;
      case VT_UINT:
        v.uintVal = static_cast<UINT>(number);
        break;
      case VT_I8:
        v.llVal = static_cast<LONGLONG>(number);
        break;
      case VT_UI8:
        v.ullVal = static_cast<ULONGLONG>(number);
        break;
      case VT_R4:
        v.fltVal = static_cast<FLOAT>(number);
        break;
      case VT_R8:
        v.dblVal = number;
        break;
      case VT_CY:
        v.cyVal.int64 = static_cast<LONGLONG>(number * 10000);
        break;
      case VT_BOOL:
        v.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case VT_ERROR:
        v.scode = static_cast<SCODE>(static_cast<std::int64_t>(number));
        break;
      case VT_BSTR:
        v.bstrVal = Text(text);
        break;
      default:
        break;
    }
    return v;
  }

  // A VT_BYREF argument pointing at a value kept here; VT_VARIANT points at `inner`.
  VARIANT ByReference(VARTYPE vt, double number = 0, std::u16string_view text = {}) {
    VARIANT& target = targets_.emplace_back(ByValue(vt, number, text));
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    v.byref = &target.llVal;  // every member of the value union starts here
    return v;
  }
  VARIANT ReferenceToVariant(const VARIANT& inner) {
    VARIANT& target = targets_.emplace_back(inner);
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_BYREF | VT_VARIANT);
    v.pvarVal = &target;
    return v;
  }

  VARIANT Missing() { return ByValue(VT_ERROR, static_cast<double>(DISP_E_PARAMNOTFOUND)); }

  BSTR Text(std::u16string_view text) {
    const base::OleString units(text.begin(), text.end());
    BSTR b = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
    strings_.push_back(b);
    return b;
  }

  // Copies of everything by-reference arguments point at, with the texts of the strings.
  struct Snapshot {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<std::u16string> texts;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take() const {
    Snapshot s;
    for (const VARIANT& v : targets_) {
      const auto* raw = reinterpret_cast<const unsigned char*>(&v);
      s.bytes.emplace_back(raw, raw + sizeof v);
    }
    for (BSTR b : strings_) s.texts.emplace_back(b, b + SysStringLen(b));
    return s;
  }

 private:
  std::deque<VARIANT> targets_;  // stable addresses
  std::vector<BSTR> strings_;
};

}  // namespace dmx::test
