// The host value tests' fixture: the component is started (string
// allocator), every buffer, decimal object and host object must be given
// back, and the host's value functions are stand-ins that the test binds
// or leaves unbound.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "hostvalues/Any.h"
#include "hostvalues/AnyIntern.h"
#include "hostvalues/VMBindings.h"
#include "runtime/DynStrFixture.h"
#include "runtime/KSBIN.h"
#include "runtime/OVUnknown.h"
#include "runtime/STR.h"
#include "runtime/XYString.h"

namespace anytest {

// A decimal number of the stand-in factory: an integer, its packed form the
// integer's 8 bytes followed by zeros.
class FakeDecimal final : public IVMDecimal {
 public:
  int64_t value = 0;
  const uint8_t* pbyGetFormeOctets() override { return nullptr; }
  int nGetTailleFormeOctets() override { return 0; }
  void SetFormeOctets(int, int, const uint8_t*) override {}
  void GetFormePackee(uint8_t* out) override {
    std::memset(out, 0, 18);
    std::memcpy(out, &value, sizeof value);
  }
  void SetOctets(const uint8_t* bytes, int size) override {
    value = 0;
    std::memcpy(&value, bytes, static_cast<size_t>(std::min(size, 8)));
  }
  void GetCleTriable(uint8_t*) override {}
  void Affecte(const IVMDecimal* other) override { value = static_cast<const FakeDecimal*>(other)->value; }
  int nTestSigne() override { return value < 0 ? 1 : 0; }
  void PrepareFormeOctets(int, int) override {}
};

class FakeFactory final : public IVMFactory {
 public:
  int live = 0;
  bool throwOnCreate = false;
  IVMDecimal* piCreeDecimal(int) override {
    if (throwOnCreate) throw std::runtime_error("factory");
    ++live;
    return new FakeDecimal;
  }
  void LibereDecimal(IVMDecimal* decimal) override {
    --live;
    delete static_cast<FakeDecimal*>(decimal);
  }
};

// A host object that counts its references; slot 50 answers `processing`.
class FakeObjet final : public IKSObjet {
 public:
  int refs = 0;
  void* processing = nullptr;
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
#define OV_FAKE_SLOT(n) \
  void vReserved##n() override {}
  OV_FAKE_SLOT(3) OV_FAKE_SLOT(4) OV_FAKE_SLOT(5) OV_FAKE_SLOT(6) OV_FAKE_SLOT(7) OV_FAKE_SLOT(8)
  OV_FAKE_SLOT(9) OV_FAKE_SLOT(10) OV_FAKE_SLOT(11) OV_FAKE_SLOT(12) OV_FAKE_SLOT(13) OV_FAKE_SLOT(14)
  OV_FAKE_SLOT(15) OV_FAKE_SLOT(16) OV_FAKE_SLOT(17) OV_FAKE_SLOT(18) OV_FAKE_SLOT(19) OV_FAKE_SLOT(20)
  OV_FAKE_SLOT(21) OV_FAKE_SLOT(22) OV_FAKE_SLOT(23) OV_FAKE_SLOT(24) OV_FAKE_SLOT(25) OV_FAKE_SLOT(26)
  OV_FAKE_SLOT(27) OV_FAKE_SLOT(28) OV_FAKE_SLOT(29) OV_FAKE_SLOT(30) OV_FAKE_SLOT(31) OV_FAKE_SLOT(32)
  OV_FAKE_SLOT(33) OV_FAKE_SLOT(34) OV_FAKE_SLOT(35) OV_FAKE_SLOT(36) OV_FAKE_SLOT(37) OV_FAKE_SLOT(38)
  OV_FAKE_SLOT(39) OV_FAKE_SLOT(40) OV_FAKE_SLOT(41) OV_FAKE_SLOT(42) OV_FAKE_SLOT(43) OV_FAKE_SLOT(44)
  OV_FAKE_SLOT(45) OV_FAKE_SLOT(46) OV_FAKE_SLOT(47) OV_FAKE_SLOT(48) OV_FAKE_SLOT(49)
#undef OV_FAKE_SLOT
  void* piGetTraitement() override { return processing; }
};

class FakeTabValAny final : public IKSTabValAny {
 public:
  int refs = 0;
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
};

// A foundation object that stays alive for the test: one reference is the
// test's own.
class FakeMemo final : public COVUnknown {};

// What the stand-in conversion saw.
struct ConversionLog {
  int calls = 0;
  int finished = 0;
};
inline ConversionLog& Log() {
  static ConversionLog log;
  return log;
}

// The stand-in "nConversionDepassementExt": integers (1-9) and wide texts
// (16, 110) to a decimal wide text (110) or a wide dynamic string (16), ANSI
// dynamic strings (19) to either by widening, wide texts to a 32-bit integer
// (8). Binary values and all else: the host error 150.
inline int FakeConversion(const void* source, uint16_t sourceType, void* target, uint16_t targetType,
                          unsigned, const STOCAW*) {
  ++Log().calls;
  std::wstring text;
  auto read = [source](auto sample) {
    decltype(sample) value;
    std::memcpy(&value, source, sizeof value);
    return static_cast<int64_t>(value);
  };
  switch (sourceType) {
    case 1: case 8: text = std::to_wstring(read(int32_t{})); break;
    case 2: text = std::to_wstring(read(uint8_t{})); break;
    case 3: text = std::to_wstring(read(uint16_t{})); break;
    case 4: text = std::to_wstring(read(uint32_t{})); break;
    case 5: case 9: text = std::to_wstring(read(int64_t{})); break;
    case 6: text = std::to_wstring(read(int8_t{})); break;
    case 7: text = std::to_wstring(read(int16_t{})); break;
    case 16: text = static_cast<const CXYString<wchar_t>*>(source)->pszGet(); break;
    case 19:
      for (const char* p = static_cast<const CXYString<char>*>(source)->pszGet(); *p != 0; ++p) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
      }
      break;
    case 110: {
      const wchar_t* p;
      std::memcpy(&p, source, sizeof p);
      text = p != nullptr ? p : L"";
      break;
    }
    default: return 150;
  }
  switch (targetType) {
    case 110: {
      wchar_t* p = STR_pszCreateW(text.c_str());
      std::memcpy(target, &p, sizeof p);
      return 0;
    }
    case 16: new (target) CXYString<wchar_t>(text.c_str()); return 0;
    case 8: {
      const int32_t value = static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
      std::memcpy(target, &value, sizeof value);
      return 0;
    }
    default: return 150;
  }
}

inline void FakeFinConversion(void* target, uint16_t targetType) {
  ++Log().finished;
  if (targetType == 110) {
    wchar_t* p;
    std::memcpy(&p, target, sizeof p);
    STR_DeleteW(p);
  } else if (targetType == 16) {
    static_cast<CXYString<wchar_t>*>(target)->~CXYString();
  }
}

}  // namespace anytest

class AnyTest : public DynStrTest {
 protected:
  void SetUp() override {
    DynStrTest::SetUp();
    gpfnConvDepExt = nullptr;
    gpfnFinConv = nullptr;
    gpiVMFactory = nullptr;
    anytest::Log() = {};
  }
  void TearDown() override {
    EXPECT_EQ(factory_.live, 0) << "a decimal object leaked";
    gpfnConvDepExt = nullptr;
    gpfnFinConv = nullptr;
    gpiVMFactory = nullptr;
    DynStrTest::TearDown();
  }

  void BindConversion() {
    gpfnConvDepExt = &anytest::FakeConversion;
    gpfnFinConv = &anytest::FakeFinConversion;
  }
  void BindFactory() { gpiVMFactory = &factory_; }

  static std::wstring WideText(const CAny& value) {
    const wchar_t* text = nullptr;
    if (value.pclGetIntern()->nGetPCWSTR(&text) != ANY_OK) return L"<none>";
    return text;
  }
  static std::string AnsiText(const CAny& value) {
    const char* text = nullptr;
    if (value.pclGetIntern()->nGetPCASTR(&text) != ANY_OK) return "<none>";
    return text;
  }
  // The reference count of the dynamic string or binary buffer of a value.
  static int Refs(const CAny& value) {
    void* data = value.m_clIntern.tGet<void*>();
    return data == nullptr ? 0 : StrMemHeaderOf(data)->refCount.load();
  }

  anytest::FakeFactory factory_;
};
