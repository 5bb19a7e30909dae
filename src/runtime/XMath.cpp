#include "runtime/XMath.h"

#include <cmath>
#include <limits>

bool CXMath::bEstPremier(uint64_t n) {
  if (n == 2) return true;
  if (n % 2 == 0) return false;
  if (n < 9) return true;
  for (uint64_t divisor = 3; divisor <= n / divisor; divisor += 2) {
    if (n % divisor == 0) return false;
  }
  return true;
}

double CXMath::dRound(double x, int digits) {
  double factor = 1.0;
  for (int i = 0; i < digits; ++i) factor *= 10.0;
  double scaled = x * factor + (x < 0 ? -0.5 : 0.5);
  // Outside the 32-bit range the integer part is not representable; clamp so
  // the conversion stays defined instead of wrapping to an arbitrary value.
  if (!(scaled > std::numeric_limits<int32_t>::min() - 1.0)) scaled = std::numeric_limits<int32_t>::min();
  if (!(scaled < std::numeric_limits<int32_t>::max() + 1.0)) scaled = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(scaled) / factor;
}
