// Small numeric helpers shared by the containers and the value types.
#pragma once

#include <cstdint>

class CXMath {
 public:
  // Primality by trial division; by this library's convention 1 counts as
  // prime (the hash tables only ask about odd sizes of 3 and more).
  static bool bEstPremier(uint64_t n);
  // Rounds x to `digits` decimal places, halves away from zero; digits <= 0
  // rounds to a whole number. The scaled value must fit a 32-bit integer.
  static double dRound(double x, int digits);
};
