// A wide-character buffer followed by canaries, for tests that check that
// formatting never writes past the room it was given.
#pragma once

#include <cstddef>
#include <cwchar>

struct SGuardedBuffer {
  static constexpr wchar_t kCanary = 0x5A5A;
  static constexpr size_t kSize = 32;
  wchar_t data[kSize];

  SGuardedBuffer() { std::wmemset(data, kCanary, kSize); }

  // True when nothing was written at `index` or after it.
  bool bCanariesFrom(size_t index) const {
    for (size_t i = index; i < kSize; ++i)
      if (data[i] != kCanary) return false;
    return true;
  }
};
