// Checks shared by the sortable-key tests: keys compared as memcmp does
// (byte vectors of one size compare the same way), and the key order of a
// set of values against their own order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/WinTypes.h"

namespace keytest {

using Key = std::vector<BYTE>;

inline std::string Hex(const Key& key) {
  std::string text;
  char pair[3];
  for (BYTE byte : key) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

inline Key Inverted(Key key) {
  for (BYTE& byte : key) byte = static_cast<BYTE>(~byte);
  return key;
}

// Sorts `values` with `less`, then checks that adjacent values give keys in
// the same order (equal values, equal keys), and that the inverted keys
// give the reverse order. `describe` names a value in a failure.
template <typename Value, typename Less, typename KeyOf, typename Describe>
void ExpectKeysFollowOrder(std::vector<Value> values, Less less, KeyOf keyOf, Describe describe) {
  std::stable_sort(values.begin(), values.end(), less);
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    const Value& a = values[i];
    const Value& b = values[i + 1];
    Key keyA = keyOf(a);
    Key keyB = keyOf(b);
    ASSERT_EQ(keyA.size(), keyB.size());
    if (less(a, b)) {
      ASSERT_LT(keyA, keyB) << describe(a) << " before " << describe(b) << ": " << Hex(keyA) << " / "
                            << Hex(keyB);
      ASSERT_GT(Inverted(keyA), Inverted(keyB)) << describe(a) << " / " << describe(b);
    } else {
      ASSERT_EQ(keyA, keyB) << describe(a) << " equals " << describe(b);
    }
  }
}

}  // namespace keytest
