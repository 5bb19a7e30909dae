// The behaviours of the fixed-size values: numbers, currency, date-time,
// duration, point and rectangle. The value area holds the value itself; the
// size, the data size and the useful size are all its size; the addresses
// are the value area's; the fills copy the value; SetValue (p) copies the
// size from p and the two-argument form ignores its length (except for the
// boolean).
#pragma once

#include <cstdint>
#include <cstring>

#include "hostvalues/AnyIntern.h"
#include "hostvalues/monetaire.h"

template <typename T, uint16_t kCode, size_t kSize = sizeof(T)>
class CAny_KSFixe : public CAny_KSZone {
 public:
  static_assert(kSize <= ANY_VALUE_SIZE);
  static constexpr uint16_t kType = kCode;

  static void s_Init(CAny_Intern* self) { std::memset(self->pbyValue(), 0, kSize); }
  static void s_Duplique(const CAny_Intern* self, CAny* target) {
    self->DupliqueVers(target, kCode, self->pbyValue());
  }
  static int s_nGetSize(const CAny_Intern*, size_t* size) {
    *size = kSize;
    return ANY_OK;
  }
  static int s_nGetDataSize(const CAny_Intern*, size_t* size) {
    *size = kSize;
    return ANY_OK;
  }
  static int s_nGetUtilDataSize(const CAny_Intern*, size_t* size) {
    *size = kSize;
    return ANY_OK;
  }
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address) {
    *address = self->pbyValue();
    return ANY_OK;
  }
  static int s_nFillBuffer(const CAny_Intern* self, void* destination) {
    std::memcpy(destination, self->pbyValue(), kSize);
    return ANY_OK;
  }
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
    return s_nFillBuffer(self, destination);
  }
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
    return s_nFillBuffer(self, destination);
  }
  static void s_SetValue(CAny_Intern* self, const void* source) {
    if (source != nullptr) std::memcpy(self->pbyValue(), source, kSize);
  }
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t) { s_SetValue(self, source); }

  static T tValue(const CAny_Intern* self) { return self->tGet<T>(); }
  static void SetTValue(CAny_Intern* self, T value) { self->Put<T>(value); }
};

// The signed integers: sign test, and increments that report leaving the
// type's range (the value wraps).
template <typename T, uint16_t kCode>
class CAny_KSSigned : public CAny_KSFixe<T, kCode> {
  using Base = CAny_KSFixe<T, kCode>;

 public:
  static BOOL s_bIsPositive(const CAny_Intern* self) { return Base::tValue(self) >= 0; }
  static int s_nIncremente(CAny_Intern* self) { return s_nAdd(self, 1); }
  static int s_nDecremente(CAny_Intern* self) { return s_nAdd(self, -1); }

 private:
  static int s_nAdd(CAny_Intern* self, int step);
};

// The unsigned integers of 8 to 32 bits: incrementing the largest value or
// decrementing 0 leaves the range.
template <typename T, uint16_t kCode>
class CAny_KSUnsigned : public CAny_KSFixe<T, kCode> {
  using Base = CAny_KSFixe<T, kCode>;

 public:
  static int s_nIncremente(CAny_Intern* self);
  static int s_nDecremente(CAny_Intern* self);
};

class CAny_KSBOOL : public CAny_KSFixe<int32_t, KSTYPE_BOOL> {
 public:
  // The value is zeroed and min(length, 4) bytes copied.
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t length);
};
class CAny_KSUI1 : public CAny_KSUnsigned<uint8_t, KSTYPE_UI1> {};
class CAny_KSUI2 : public CAny_KSUnsigned<uint16_t, KSTYPE_UI2> {};
class CAny_KSUI4 : public CAny_KSUnsigned<uint32_t, KSTYPE_UI4> {};
class CAny_KSUI8 : public CAny_KSFixe<uint64_t, KSTYPE_UI8> {
 public:
  // 1 when the new value has its top bit set.
  static int s_nIncremente(CAny_Intern* self);
  static int s_nDecremente(CAny_Intern* self);
};
class CAny_KSI1 : public CAny_KSSigned<int8_t, KSTYPE_I1> {};
class CAny_KSI2 : public CAny_KSSigned<int16_t, KSTYPE_I2> {};
class CAny_KSI4 : public CAny_KSSigned<int32_t, KSTYPE_I4> {};
class CAny_KSI8 : public CAny_KSFixe<int64_t, KSTYPE_I8> {
 public:
  static BOOL s_bIsPositive(const CAny_Intern* self) { return tValue(self) >= 0; }
  // Wraps; never out of range.
  static int s_nIncremente(CAny_Intern* self);
  static int s_nDecremente(CAny_Intern* self);
};
// Currency: 64-bit low part then the 16-bit high word.
class CAny_KSCY : public CAny_KSFixe<uint8_t, KSTYPE_CY, 10> {
 public:
  static BOOL s_bIsPositive(const CAny_Intern* self);
  // Exact, in the amount's own integer arithmetic; 1 (value unchanged) when
  // the result is out of range.
  static int s_nIncremente(CAny_Intern* self) { return s_nStep(self, bIncrementeMonetaire); }
  static int s_nDecremente(CAny_Intern* self) { return s_nStep(self, bDecrementeMonetaire); }

 private:
  static int s_nStep(CAny_Intern* self, int (*step)(CMoney*));
};
class CAny_KSR4 : public CAny_KSFixe<float, KSTYPE_R4> {
 public:
  static BOOL s_bIsPositive(const CAny_Intern* self) { return tValue(self) >= 0.0f; }
  // Computed in double; 1 beyond the float range (the value becomes an
  // infinity).
  static int s_nIncremente(CAny_Intern* self) { return s_nAdd(self, 1.0); }
  static int s_nDecremente(CAny_Intern* self) { return s_nAdd(self, -1.0); }

 private:
  static int s_nAdd(CAny_Intern* self, double step);
};
class CAny_KSR8 : public CAny_KSFixe<double, KSTYPE_R8> {
 public:
  static BOOL s_bIsPositive(const CAny_Intern* self) { return tValue(self) >= 0.0; }
  static int s_nIncremente(CAny_Intern* self);
  static int s_nDecremente(CAny_Intern* self);
};
class CAny_KSUIX : public CAny_KSFixe<uint64_t, KSTYPE_UIX> {
 public:
  static int s_nIncremente(CAny_Intern* self);
  static int s_nDecremente(CAny_Intern* self);
};
// Date word then milliseconds of the day.
class CAny_KSDATETIME : public CAny_KSFixe<uint8_t, KSTYPE_DATETIME, 8> {
 public:
  // The cleared date-time.
  static void s_Init(CAny_Intern* self);
};
class CAny_KSDUREE : public CAny_KSFixe<int64_t, KSTYPE_DUREE> {};
class CAny_KSPOINT : public CAny_KSFixe<uint8_t, KSTYPE_POINT, 8> {};
class CAny_KSRECTANGLE : public CAny_KSFixe<uint8_t, KSTYPE_RECTANGLE, 16> {};
