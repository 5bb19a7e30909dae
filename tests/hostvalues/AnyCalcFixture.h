// The fixture of the value operator tests: the component is started, this
// program's copy of the library is bound to the stand-in host's value
// library the way the host binds it, and every string buffer and decimal
// object must be given back.
#pragma once

#include <gtest/gtest.h>
#include <ovhost/HostValues.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostvalues/Any.h"
#include "hostvalues/AnyCalc.h"
#include "runtime/DynStrFixture.h"
#include "runtime/KSBIN.h"
#include "runtime/XYString.h"
#include "support/AsciiText.h"

// A value of a table of cases: `type` read by the host from `text`; a wide
// or ANSI text, a binary (the text's bytes) or a boolean ("1") built
// directly.
struct ValueMaker {
  uint16_t type;
  const wchar_t* text;
};

class AnyCalcTest : public DynStrTest {
 protected:
  void SetUp() override {
    DynStrTest::SetUp();
    ASSERT_NE(ovhost::ValuesModuleHandle(), nullptr);
    ASSERT_EQ(bInitKSCalcFromVM(ovhost::ValuesModuleHandle(), 2, 2), 1);
    ASSERT_EQ(bInitKSConvFromVM(ovhost::ValuesModuleHandle(), 2, 2), 1);
    decimalsAtStart_ = ovhost::LiveDecimals();
  }
  void TearDown() override {
    EXPECT_EQ(ovhost::LiveDecimals(), decimalsAtStart_) << "a decimal object leaked";
    DynStrTest::TearDown();
  }

  // ---- Values ----
  static void Text(CAny& value, const wchar_t* text) {
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> string(text);
    value.m_clIntern.SetValue(&string);
  }
  static void Ansi(CAny& value, const char* text) {
    value.__SetType(KSTYPE_DSTRA, 0);
    CXYString<char> string(text);
    value.m_clIntern.SetValue(&string);
  }
  // A value of `type` read by the host from a wide text.
  static void Cast(CAny& value, uint16_t type, const wchar_t* text) {
    Text(value, text);
    ASSERT_EQ(value.__nCastTo(type, nullptr, 1), ANY_OK)
        << "casting \"" << AsciiNarrow(text) << "\" to " << type;
  }
  static void Bin(CAny& value, const std::string& bytes) { value.SetBIN(bytes.data(), static_cast<int>(bytes.size())); }
  static void MakeNull(CAny& value) { value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL; }
  static void Make(CAny& value, const ValueMaker& maker) {
    switch (maker.type) {
      case KSTYPE_DSTRW: Text(value, maker.text); break;
      case KSTYPE_DSTRA: Ansi(value, AsciiNarrow(maker.text).c_str()); break;
      case KSTYPE_BIN: Bin(value, AsciiNarrow(maker.text)); break;
      case KSTYPE_BOOL: value.SetBOOL(maker.text[0] == L'1' ? 1 : 0); break;
      default: Cast(value, maker.type, maker.text); break;
    }
  }
  // "type:text" of a case's value, for messages.
  static std::string Label(const ValueMaker& maker) {
    return std::to_string(maker.type) + ":" + AsciiNarrow(maker.text);
  }

  // The value's text, through a copy cast by the host.
  static std::wstring TextOf(const CAny& value) {
    CAny copy(value);
    copy.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
    if (copy.__nCastTo(KSTYPE_DSTRW, nullptr, 1) != ANY_OK) return L"<no text>";
    const wchar_t* text = nullptr;
    copy.m_clIntern.nGetPCWSTR(&text);
    return text;
  }

 private:
  long decimalsAtStart_ = 0;
};

