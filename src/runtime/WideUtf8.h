// Wide text to UTF-8 where it is plain: runs of ASCII characters narrowed
// eight at a time, and a whole text of Unicode scalar values encoded in one
// pass. The general conversions (WideCharToMultiByte and the text classes)
// use the first; a caller that would otherwise pay the general conversion
// for a short text of scalar values uses the second, and takes the general
// conversion for any other text.
//
// No state, no allocation: any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether the 8 wide characters at in are all ASCII; if so and out is not
// null, their 8 bytes are written there (nothing is written otherwise).
inline bool EightWideAscii(const wchar_t* in, char* out) {
#if defined(__SSE2__)
  if constexpr (sizeof(wchar_t) == 4) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    const __m128i above = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) != 0xFFFF) return false;
    if (out != nullptr) {
      // Every unit is below 0x80: the two narrowings keep each value.
      const __m128i shorts = _mm_packs_epi32(low, high);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(shorts, shorts));
    }
    return true;
  }
#endif
  uint32_t any = 0;
  for (size_t k = 0; k < 8; ++k) any |= static_cast<uint32_t>(in[k]);
  if (any >= 0x80) return false;
  if (out != nullptr) {
    for (size_t k = 0; k < 8; ++k) out[k] = static_cast<char>(in[k]);
  }
  return true;
}

// The UTF-8 form of the `n` wide characters at `text`, written at `out`,
// which has room for 4 bytes a character (no terminator is written): its
// length in bytes. These are the bytes WideCharToMultiByte(65001) writes.
// -1 when a unit is no Unicode scalar value (a surrogate, a value above
// U+10FFFF), which that conversion replaces: `out` then holds nothing of
// use.
long WideScalarsToUtf8(const wchar_t* text, size_t n, char* out);
