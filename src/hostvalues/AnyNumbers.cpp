/*
 * Steps fixed-size values up or down by one in place, and sets up the few whose clearing or
 * filling is not a plain copy. Each step reads the number from the value area, writes the result
 * back and returns 0, or 1 to report a range condition. Except for currency, the new number is
 * stored even when 1 is returned. Signed integers step through a wider or unsigned type, because
 * signed overflow is undefined.
 */
#include "hostvalues/AnyNumbers.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <type_traits>

#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"

namespace {

// The largest magnitude of a float, as the host bounds it.
constexpr double kFloatLimit = 3.4028234663852886e38;

}  // namespace

template <typename T, uint16_t kCode>
int CAny_KSSigned<T, kCode>::s_nAdd(CAny_Intern* self, int step) {
  // The sum is exact in 64 bits, so the range test sees what the narrowing loses: an int8_t of 127
  // plus 1 gives 128, which is stored as -128, and the method returns 1.
  const int64_t exact = static_cast<int64_t>(Base::tValue(self)) + step;
  using U = std::make_unsigned_t<T>;
  Base::SetTValue(self, static_cast<T>(static_cast<U>(exact)));
  return exact < std::numeric_limits<T>::min() || exact > std::numeric_limits<T>::max() ? 1 : 0;
}

template <typename T, uint16_t kCode>
int CAny_KSUnsigned<T, kCode>::s_nIncremente(CAny_Intern* self) {
  const T value = Base::tValue(self);
  Base::SetTValue(self, static_cast<T>(value + 1));
  return value == std::numeric_limits<T>::max() ? 1 : 0;
}

template <typename T, uint16_t kCode>
int CAny_KSUnsigned<T, kCode>::s_nDecremente(CAny_Intern* self) {
  const T value = Base::tValue(self);
  Base::SetTValue(self, static_cast<T>(value - 1));
  return value == 0 ? 1 : 0;
}

template class CAny_KSSigned<int8_t, KSTYPE_I1>;
template class CAny_KSSigned<int16_t, KSTYPE_I2>;
template class CAny_KSSigned<int32_t, KSTYPE_I4>;
template class CAny_KSUnsigned<uint8_t, KSTYPE_UI1>;
template class CAny_KSUnsigned<uint16_t, KSTYPE_UI2>;
template class CAny_KSUnsigned<uint32_t, KSTYPE_UI4>;

void CAny_KSBOOL::s_SetValueN(CAny_Intern* self, const void* source, intptr_t length) {
  // Zeroing first clears the bytes a short source does not reach; a null source or a length of 0
  // or less therefore leaves false.
  SetTValue(self, 0);
  if (source != nullptr && length > 0) {
    std::memcpy(self->pbyValue(), source, static_cast<size_t>(std::min<intptr_t>(length, 4)));
  }
}

int CAny_KSUI8::s_nIncremente(CAny_Intern* self) {
  const uint64_t value = tValue(self) + 1;
  SetTValue(self, value);
  return (value >> 63) != 0 ? 1 : 0;
}

int CAny_KSUI8::s_nDecremente(CAny_Intern* self) {
  const uint64_t value = tValue(self) - 1;
  SetTValue(self, value);
  return (value >> 63) != 0 ? 1 : 0;
}

int CAny_KSI8::s_nIncremente(CAny_Intern* self) {
  // Unsigned arithmetic makes the wrap from the largest to the smallest value defined.
  SetTValue(self, static_cast<int64_t>(static_cast<uint64_t>(tValue(self)) + 1));
  return 0;
}

int CAny_KSI8::s_nDecremente(CAny_Intern* self) {
  SetTValue(self, static_cast<int64_t>(static_cast<uint64_t>(tValue(self)) - 1));
  return 0;
}

int CAny_KSUIX::s_nIncremente(CAny_Intern* self) {
  SetTValue(self, tValue(self) + 1);
  return 0;
}

int CAny_KSUIX::s_nDecremente(CAny_Intern* self) {
  SetTValue(self, tValue(self) - 1);
  return 0;
}

int CAny_KSR4::s_nAdd(CAny_Intern* self, double step) {
  // A float of 16777216 plus 1 is 16777217 in double and rounds back to 16777216 when stored, with
  // 0 returned.
  const double exact = static_cast<double>(tValue(self)) + step;
  if (exact > kFloatLimit || exact < -kFloatLimit) {
    // Converting an out-of-range double to float is undefined; the host's
    // result there is the infinity of its sign.
    const float infinity = std::numeric_limits<float>::infinity();
    SetTValue(self, exact > 0 ? infinity : -infinity);
    return 1;
  }
  SetTValue(self, static_cast<float>(exact));
  return 0;
}

int CAny_KSR8::s_nIncremente(CAny_Intern* self) {
  SetTValue(self, tValue(self) + 1.0);
  return 0;
}

int CAny_KSR8::s_nDecremente(CAny_Intern* self) {
  SetTValue(self, tValue(self) - 1.0);
  return 0;
}

BOOL CAny_KSCY::s_bIsPositive(const CAny_Intern* self) {
  // The sign is the top bit of the high word at byte 8, so a zero amount with that bit clear
  // counts as positive.
  return (self->tGet<uint16_t>(8) & 0x8000) == 0;
}

int CAny_KSCY::s_nStep(CAny_Intern* self, int (*step)(CMoney*)) {
  CMoney amount;
  std::memcpy(&amount, self->pbyValue(), sizeof amount);
  // A nonzero result of the step means success, the reverse of this method's own result; returning
  // before the copy back keeps the old amount.
  if (!step(&amount)) return 1;
  std::memcpy(self->pbyValue(), &amount, sizeof amount);
  return 0;
}

void CAny_KSDATETIME::s_Init(CAny_Intern* self) {
  CDateTimeBase cleared;
  cleared.InitDate();
  std::memcpy(self->pbyValue(), &cleared, sizeof cleared);
}
