// The keyed digest that stands for secrets in keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/KeyedDigest.h"

namespace {

// The reference vectors of the function: key 00 01 .. 0f, messages 00 01 ..
// of growing length.
TEST(KeyedDigestTest, ReferenceVectors) {
  // The key bytes 00 to 0f are read little-endian: 00 is the lowest byte of k0 and 08 the lowest
  // byte of k1.
  const uint64_t k0 = 0x0706050403020100ULL;
  const uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  unsigned char message[16];
  for (int i = 0; i < 16; ++i) message[i] = static_cast<unsigned char>(i);
  // The lengths fall around a multiple of eight: nothing, one byte, exactly eight, and eight with
  // seven left over.
  EXPECT_EQ(KeyedDigest_llWithKey(message, 0, k0, k1), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(KeyedDigest_llWithKey(message, 1, k0, k1), 0x74f839c593dc67fdULL);
  EXPECT_EQ(KeyedDigest_llWithKey(message, 8, k0, k1), 0x93f5f5799a932462ULL);
  EXPECT_EQ(KeyedDigest_llWithKey(message, 15, k0, k1), 0xa129ca6149be45e5ULL);
}

TEST(KeyedDigestTest, TellsTextsApartAndRepeatsWithinTheProcess) {
  // Sixteen hexadecimal digits and the terminator need 17 characters.
  wchar_t a[17], b[17], c[17], empty[17], null[17];
  KeyedDigest_Hexa(L"Secret", a);
  KeyedDigest_Hexa(L"secret", b);
  KeyedDigest_Hexa(L"Secret", c);
  KeyedDigest_Hexa(L"", empty);
  KeyedDigest_Hexa(nullptr, null);
  EXPECT_NE(std::wstring(a), std::wstring(b));
  // No literal digest is expected here, only agreement between results of the same run.
  EXPECT_EQ(std::wstring(a), std::wstring(c));
  EXPECT_EQ(std::wstring(empty), std::wstring(null));
  EXPECT_EQ(std::wstring(a).size(), 16u);
  EXPECT_EQ(std::wstring(a).find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
}

}  // namespace
